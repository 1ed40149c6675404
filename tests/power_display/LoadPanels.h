#pragma once
// The widgets of the temperature and fan pages: the sensor table and the
// live charts, bound to a measurement. They show what the measurement holds
// and decide nothing.
#include <QWidget>

class QTableWidget;
class SensorChart;
class TemperatureMeasurement;
class FanMeasurement;
class QVBoxLayout;

class TemperaturePanel : public QWidget {
    Q_OBJECT
public:
    TemperaturePanel(TemperatureMeasurement *m, QWidget *parent = nullptr);
    QTableWidget *TemperatureTable() const { return m_table; }
    // Made just after the panel's first paint, or at the first reading if
    // that comes sooner: nullptr until then.
    SensorChart *GraphHostingViewForCpuTemp() const { return m_temp; }
    SensorChart *GraphHostingViewForCpuUsage() const { return m_usage; }

private:
    void makeCharts();
    void fillTable();
    TemperatureMeasurement *m_m;
    QTableWidget *m_table;
    QWidget *m_chartArea;
    SensorChart *m_temp = nullptr;
    SensorChart *m_usage = nullptr;
};

class FanPanel : public QWidget {
    Q_OBJECT
public:
    FanPanel(FanMeasurement *m, QWidget *parent = nullptr);
    QTableWidget *FanSpeedTable() const { return m_table; }
    // Built at the first refresh, once the fan count is known.
    SensorChart *GraphHostingViewForFanSpeed() const { return m_chart; }

private:
    void update();
    FanMeasurement *m_m;
    QTableWidget *m_table;
    QVBoxLayout *m_layout;
    SensorChart *m_chart = nullptr;
};
