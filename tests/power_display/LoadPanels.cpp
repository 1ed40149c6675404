#include "tests/power_display/LoadPanels.h"
#include "core/base/AppDelegate.h"
#include "tests/common/ItemPage.h"
#include "tests/power_display/LoadMeasurements.h"
#include <QHBoxLayout>
#include <QHeaderView>
#include <cmath>
#include <QTableWidget>

namespace {
QTableWidget *makeTable(const QStringList &columns, QWidget *parent)
{
    auto *t = new QTableWidget(0, int(columns.size()), parent);
    t->setHorizontalHeaderLabels(columns);
    // Every column as wide as its header and its longest reading, on one line;
    // the last takes the rest.
    t->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    t->horizontalHeader()->setStretchLastSection(true);
    t->verticalHeader()->hide();
    t->setWordWrap(false);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return t;
}

QTableWidgetItem *cell(const QString &text) { return new QTableWidgetItem(text); }

// After the first paint, a frame later: the page is on the screen by then.
constexpr int ChartsAfterPaintMs = 20;

QString twoDecimals(double v) { return QString::number(double(std::roundf(float(v) * 100.0f) / 100.0f), 'f', 2); }
}   // namespace

TemperaturePanel::TemperaturePanel(TemperatureMeasurement *m, QWidget *parent)
    : QWidget(parent),
      m_m(m),
      m_table(makeTable({QStringLiteral("Name"), QStringLiteral("Temperature")}, this)),
      m_chartArea(new QWidget(this))
{
    // The readings' own order until the operator sorts by a column.
    m_table->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    m_table->setSortingEnabled(true);
    auto *charts = new QVBoxLayout(m_chartArea);
    charts->setContentsMargins(0, 0, 0, 0);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_table, 1);
    layout->addWidget(m_chartArea, 1);
    connect(m, &TemperatureMeasurement::rowsChanged, this, &TemperaturePanel::fillTable);
    connect(m, &TemperatureMeasurement::temperatureChanged, this, [this] {
        makeCharts();
        m_temp->reload(QStringLiteral("CpuTemperature"), m_m->cpuTemp());
    });
    connect(m, &TemperatureMeasurement::usageChanged, this, [this] {
        makeCharts();
        m_usage->reload(QStringLiteral("CpuUsage"), m_m->cpuUsage());
    });
    // Two charts lay out some thirty text items between them, as long again
    // as the rest of the page's first showing: they come just after it.
    afterFirstPaint(this, ChartsAfterPaintMs, [this] { makeCharts(); });
}

void TemperaturePanel::makeCharts()
{
    if (m_temp) return;
    m_temp = new SensorChart(SensorChart::cpuTemperature(), m_chartArea);
    m_usage = new SensorChart(SensorChart::cpuUsage(), m_chartArea);
    m_chartArea->layout()->addWidget(m_temp);
    m_chartArea->layout()->addWidget(m_usage);
    // On a panel already shown, at once rather than on the next turn.
    m_temp->show();
    m_usage->show();
    m_temp->reload(QStringLiteral("CpuTemperature"), m_m->cpuTemp());
    m_usage->reload(QStringLiteral("CpuUsage"), m_m->cpuUsage());
}

void TemperaturePanel::fillTable()
{
    const QList<SensorRow> &rows = m_m->rows();
    m_table->setSortingEnabled(false);
    // Columns sized to their contents would be measured again over every row
    // at each cell set: they are measured once, when all cells are in.
    QHeaderView *header = m_table->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    m_table->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        m_table->setItem(r, 0, cell(rows[r].name));
        m_table->setItem(r, 1, cell(QStringLiteral("%1 °C").arg(twoDecimals(rows[r].value))));
    }
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_table->setSortingEnabled(true);
}

FanPanel::FanPanel(FanMeasurement *m, QWidget *parent)
    : QWidget(parent),
      m_m(m),
      m_table(makeTable({QStringLiteral("Fan Name"), QStringLiteral("Minimum Speed"), QStringLiteral("Current Speed"),
                         QStringLiteral("Maximum Speed"), QStringLiteral("Speed Percentage")},
                        this)),
      m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->addWidget(m_table, 1);
    connect(m, &FanMeasurement::fansChanged, this, &FanPanel::update);
}

void FanPanel::update()
{
    const QList<FanReading> &fans = m_m->fans();
    m_table->setRowCount(int(fans.size()));
    for (int r = 0; r < fans.size(); ++r) {
        m_table->setItem(r, 0, cell(fans[r].name));
        m_table->setItem(r, 1, cell(QString::number(fans[r].minimum)));
        m_table->setItem(r, 2, cell(QString::number(fans[r].current)));
        m_table->setItem(r, 3, cell(QString::number(fans[r].maximum)));
        m_table->setItem(r, 4, cell(QStringLiteral("%1 %").arg(twoDecimals(fans[r].percentage))));
    }
    if (!m_chart && AppDelegate::shared().FanCount) {
        m_chart = new SensorChart(SensorChart::fanSpeed(), this);
        // A second line only on a machine with exactly two fans.
        if (*AppDelegate::shared().FanCount == 2)
            m_chart->addLine(QStringLiteral("FanSpeed1"), QColor(255, 165, 0), 1.5);
        m_layout->addWidget(m_chart, 1);
    }
    if (!m_chart) return;
    m_chart->reload(QStringLiteral("FanSpeed0"), m_m->fanSpeed(0));
    m_chart->reload(QStringLiteral("FanSpeed1"), m_m->fanSpeed(1));
}
