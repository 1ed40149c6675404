/*
 * Builds line charts on two value axes from a ChartSpec. The constructor makes the chart, both
 * axes and the spec's first line. addLine attaches each further series to the same axes and
 * records it under its plot id, in the order added. reload replaces a series' points from a
 * rolling window. The three static specs give the load pages' charts.
 */
#include "tests/power_display/SensorChart.h"
#include <QChart>
#include <QLineSeries>
#include <QPen>
#include <QValueAxis>

namespace {
// Ticks start at the range's minimum and repeat every interval units, and labels print as whole
// numbers.
QValueAxis *makeAxis(const AxisRange &r, double interval, const QString &title)
{
    auto *a = new QValueAxis;
    a->setRange(r.min(), r.max());
    a->setTickType(QValueAxis::TicksDynamic);
    a->setTickAnchor(r.min());
    a->setTickInterval(interval);
    a->setMinorTickCount(0);
    a->setLabelFormat(QStringLiteral("%.0f"));
    a->setTruncateLabels(false);   // short numbers: never shown as "..."
    a->setTitleText(title);
    return a;
}
}   // namespace

SensorChart::SensorChart(const ChartSpec &spec, QWidget *parent) : QChartView(parent)
{
    auto *chart = new QChart;
    chart->legend()->hide();
    chart->setMargins(QMargins(0, 10, 10, 0));
    m_x = makeAxis(spec.x, 5, QString());
    // The y axis ticks every 10 units: cpuTemperature's range (location 20, length 100) gives
    // labels 20, 30, ..., 120.
    m_y = makeAxis(spec.y, 10, spec.yTitle);
    chart->addAxis(m_x, Qt::AlignBottom);
    chart->addAxis(m_y, Qt::AlignLeft);
    setChart(chart);
    setRenderHint(QPainter::Antialiasing);
    setMinimumHeight(160);
    addLine(spec.plotId, spec.color, spec.lineWidth);
}

void SensorChart::addLine(const QString &plotId, const QColor &color, double width)
{
    auto *s = new QLineSeries;
    s->setName(plotId);
    QPen pen(color);
    pen.setWidthF(width);
    s->setPen(pen);
    chart()->addSeries(s);
    s->attachAxis(m_x);
    s->attachAxis(m_y);
    m_series.insert(plotId, s);
    m_order.append(plotId);
    // A new line is drawn at once from a fresh window, 30 zeros at x = 0..29, until its first
    // reload.
    reload(plotId, RollingWindow());
}

void SensorChart::reload(const QString &plotId, const RollingWindow &window)
{
    QLineSeries *s = m_series.value(plotId);
    // An unknown plot id changes nothing.
    if (!s) return;
    QList<QPointF> points;
    const QList<double> &v = window.values();
    // Reading i is drawn at x = i, so the oldest sits at the left and the newest at x = 29.
    for (int i = 0; i < v.size(); ++i) points.append(QPointF(i, v[i]));
    s->replace(points);
}

ChartSpec SensorChart::cpuTemperature()
{
    return {QStringLiteral("CpuTemperature"), {20, 100}, {0, 30}, QStringLiteral("CPU (°C)"), Qt::green, 1.5};
}

ChartSpec SensorChart::cpuUsage()
{
    return {QStringLiteral("CpuUsage"), {0, 100}, {0, 30}, QStringLiteral("Cpu Usage (%)"), Qt::green, 1.5};
}

ChartSpec SensorChart::fanSpeed()
{
    return {QStringLiteral("FanSpeed0"), {0, 100}, {0, 30}, QStringLiteral("Fan Speed (%)"), Qt::green, 1.5};
}
