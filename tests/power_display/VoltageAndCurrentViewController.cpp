/*
 * Shows the SMC's voltage and current readings in two tables that a one-second timer refreshes
 * while the widget is visible. showEvent starts the timer and hideEvent stops it. On each tick,
 * updateInfo reads AppDelegate's key lists through the SMC interface and rebuilds both tables with
 * VoltageCurrentRows.
 */
#include "tests/power_display/VoltageAndCurrentViewController.h"
#include "core/base/AppDelegate.h"
#include "core/base/Localized.h"
#include "hardware/SMCInterface.h"
#include <QHBoxLayout>
#include <QHeaderView>
#include <QTableWidget>

namespace {
// Sets the headers to "Name" and the given value-column title, and makes the rows read-only.
QTableWidget *makeTable(const QString &valueColumn, QWidget *parent)
{
    auto *t = new QTableWidget(0, 2, parent);
    t->setHorizontalHeaderLabels({QStringLiteral("Name"), valueColumn});
    t->horizontalHeader()->setStretchLastSection(true);
    t->verticalHeader()->hide();
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return t;
}
}   // namespace

VoltageAndCurrentViewController::VoltageAndCurrentViewController(QWidget *parent)
    : QWidget(parent),
      m_sensorInterface(SMCInterface::create())
{
    auto *layout = new QHBoxLayout(this);
    m_voltageTable = makeTable(QStringLiteral("Voltage"), this);
    m_currentTable = makeTable(QStringLiteral("Current"), this);
    layout->addWidget(m_voltageTable);
    layout->addWidget(m_currentTable);
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &VoltageAndCurrentViewController::updateInfo);
}

VoltageAndCurrentViewController::~VoltageAndCurrentViewController() = default;

void VoltageAndCurrentViewController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    AppDelegate::shared().TabNumber = 26;   // the page's fixed tab number; nothing is posted
    m_timer.start();   // the first refresh comes a second later
}

void VoltageAndCurrentViewController::hideEvent(QHideEvent *event)
{
    m_timer.stop();   // the tables keep their rows
    QWidget::hideEvent(event);
}

void VoltageAndCurrentViewController::updateInfo()
{
    const SMCInterface *smc = m_sensorInterface.get();
    // A missing interface gives an invalid QVariant, which valueText turns into a missing value.
    auto read = [smc](quint32 key) { return smc ? smc->readValue(key) : QVariant(); };
    const AppDelegate &d = AppDelegate::shared();
    fill(m_voltageTable, VoltageCurrentRows::rows(d.VoltageKeys, read));
    fill(m_currentTable, VoltageCurrentRows::rows(d.CurrentKeys, read));
}

// A missing value shows the localized "Sensor_Value_Missing" text in grey italics, so it stands
// apart from real readings.
void VoltageAndCurrentViewController::fill(QTableWidget *table, const QList<SensorValueRow> &rows)
{
    // Setting the row count first trims any rows left from a longer earlier list.
    table->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        table->setItem(r, 0, new QTableWidgetItem(rows[r].name));
        auto *value =
            new QTableWidgetItem(rows[r].value.value_or(Localized::text(QStringLiteral("Sensor_Value_Missing"))));
        if (!rows[r].value) {
            QFont f = value->font();
            f.setItalic(true);
            value->setFont(f);
            value->setForeground(Qt::gray);
        }
        table->setItem(r, 1, value);
    }
}
