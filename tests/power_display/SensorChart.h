#pragma once
// Live line charts of the load items: each line is fed from a rolling window
// of the last 30 readings (oldest first, drawn at x = 0 .. 29).
#include <QChartView>
#include <QColor>
#include <QHash>
#include <QList>
#include <QString>

class QLineSeries;
class QValueAxis;

class RollingWindow {
public:
    static constexpr int Size = 30;
    RollingWindow() : m_values(Size, 0.0) {}
    // Drops the oldest reading and appends this one.
    void push(double v)
    {
        m_values.removeFirst();
        m_values.append(v);
    }
    const QList<double> &values() const { return m_values; }

private:
    QList<double> m_values;
};

struct AxisRange {
    double location = 0;
    double length = 0;
    double min() const { return location; }
    double max() const { return location + length; }
};

struct ChartSpec {
    QString plotId;   // "CpuTemperature", "CpuUsage", "FanSpeed0"
    AxisRange y;
    AxisRange x{0, RollingWindow::Size};
    QString yTitle;
    QColor color = Qt::green;
    double lineWidth = 1.5;
};

class SensorChart : public QChartView {
    Q_OBJECT
public:
    explicit SensorChart(const ChartSpec &spec, QWidget *parent = nullptr);

    // A further line on the same axes.
    void addLine(const QString &plotId, const QColor &color, double width);
    // Redraws a line from its window.
    void reload(const QString &plotId, const RollingWindow &window);

    QList<QString> plotIds() const { return m_order; }
    QLineSeries *series(const QString &plotId) const { return m_series.value(plotId); }
    QValueAxis *axisX() const { return m_x; }
    QValueAxis *axisY() const { return m_y; }

    static ChartSpec cpuTemperature();
    static ChartSpec cpuUsage();
    static ChartSpec fanSpeed();

private:
    QHash<QString, QLineSeries *> m_series;
    QList<QString> m_order;
    QValueAxis *m_x = nullptr;
    QValueAxis *m_y = nullptr;
};
