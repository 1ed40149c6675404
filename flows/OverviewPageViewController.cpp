/*
 * Builds the device overview page. The constructor reads the battery facts once and lays out
 * localized titles from infoTitleKeys beside values from infoValues, row by row, in a read-only
 * two-column table. A Start button below the table emits segueToSplitView when clicked or when
 * Return is pressed. The two static lists must keep the same row order, and the table takes its
 * row count from the titles. The facts are read only at construction, so the page never refreshes
 * them.
 */
#include "flows/OverviewPageViewController.h"
#include "core/base/AppDelegate.h"
#include "core/base/Localized.h"
#include "core/base/ZevLogSender.h"
#include "hardware/PFSystemKitBatteryReport.h"
#include "hardware/getInfo.h"
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>

namespace {
// An empty string becomes "Unknown" so no cell is left blank; any other value passes through
// unchanged.
QString orUnknown(const QString &v) { return v.isEmpty() ? QStringLiteral("Unknown") : v; }
}

QStringList OverviewPageViewController::infoTitleKeys()
{
    // There are eleven keys, one per table row, and their order must match the order in which
    // infoValues appends its values, with the two battery rows last.
    return {"System_Name", "System_OS_Version",   "Serial_Number",   "System_Model_ID",
            "Model_Name",  "Ram_Capacity",        "CPU_Model",       "GPU_Model",
            "VRAM",        "Battery_Health_Info", "Cycle_Count_Info"};
}

QStringList OverviewPageViewController::infoValues(const getInfo *info, const BatteryFacts &battery)
{
    QStringList v;
    // With device info present, each text fact goes through orUnknown, while memory, processor and
    // VRAM are formatted with their unit text.
    if (info) {
        v << orUnknown(info->sysName()) << orUnknown(info->sysOSVersion()) << orUnknown(info->sysSerialNumber())
          << orUnknown(info->sysModelID()) << orUnknown(info->ModelNameFromWeb())
          << QStringLiteral("%1 GB").arg(info->sysPhysicalMemory())
          << QStringLiteral("%1 %2 Cores").arg(info->sysProcessorName()).arg(info->sysProcessorCount())
          << orUnknown(info->graphicCardModelName())
          << QStringLiteral("%1 MB").arg(info->graphicCardMemory() ? QString::number(*info->graphicCardMemory())
                                                                   : QStringLiteral("Unknown"));
    } else {
        // Without device info, the nine device rows still get nine entries so the two battery
        // values land on rows ten and eleven; the memory, processor and VRAM rows keep only their
        // unit text.
        v << QStringLiteral("Unknown") << QStringLiteral("Unknown") << QStringLiteral("Unknown")
          << QStringLiteral("Unknown") << QStringLiteral("Unknown") << QStringLiteral(" GB")
          << QStringLiteral("  Cores") << QStringLiteral("Unknown") << QStringLiteral("Unknown MB");
    }
    // A health that is no number reads as unknown rather than "nan %".
    v << (std::isfinite(battery.health) ? QString::asprintf("%f %%", battery.health) : QStringLiteral("Unknown"));
    // The cycle count shows only when the report supplied one; an empty optional reads "Unknown".
    v << (battery.cycleCount ? QString::number(*battery.cycleCount) : QStringLiteral("Unknown"));
    // The list always holds eleven entries, and health is printed with %f, so 87.5 becomes
    // "87.500000 %".
    return v;
}

OverviewPageViewController::OverviewPageViewController(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("OverviewPageViewController"));
    BatteryFacts battery;
    // The report is created with a port argument of 0; when none comes back, the cycle count stays
    // empty.
    if (auto report = PFSystemKitBatteryReport::initWithMasterPort(0)) {
        // Called before the health and cycle count getters read their values.
        report->batteryDetailsWithError();
        battery.health = report->health();
        battery.cycleCount = report->cycleCount();
    } else {
        // NaN marks the health as unknown; the default of 0 would otherwise show as a real
        // reading.
        battery.health = std::nan("");
    }
    ZevLogSender::sharedInstance().addLog(QStringLiteral("Overview did load"), LogLevelTrace);

    auto *layout = new QVBoxLayout(this);
    m_title = new QLabel(Localized::text(QStringLiteral("Overview_Title")), this);
    m_title->setAlignment(Qt::AlignCenter);
    QFont tf = m_title->font();
    tf.setPointSize(26);
    tf.setBold(true);
    m_title->setFont(tf);

    // Titles are localized once here, and m_titles decides the table's row count below.
    for (const QString &key : infoTitleKeys()) m_titles << Localized::text(key);
    // The device info may be null, and infoValues then supplies placeholder values.
    m_values = infoValues(AppDelegate::shared().deviceInfo.get(), battery);

    m_table = new QTableWidget(int(m_titles.size()), 2, this);
    m_table->setObjectName(QStringLiteral("InfoTable"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("title"), QStringLiteral("content")});
    m_table->horizontalHeader()->hide();
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    // The table is display-only: no editing, no selection, and it never takes keyboard focus.
    m_table->setFocusPolicy(Qt::NoFocus);
    for (int row = 0; row < m_titles.size(); ++row) {
        m_table->setItem(row, 0, new QTableWidgetItem(m_titles.at(row)));
        // value() falls back to "Unknown" if m_values is ever shorter than m_titles.
        m_table->setItem(row, 1, new QTableWidgetItem(m_values.value(row, QStringLiteral("Unknown"))));
    }

    m_start = new QPushButton(Localized::text(QStringLiteral("Start")), this);
    m_start->setObjectName(QStringLiteral("StartButton"));
    m_start->setDefault(true);
    m_start->setMinimumSize(220, 56);
    m_start->setStyleSheet(QStringLiteral("QPushButton { background-color: rgb(249, 129, 114); color: white;"
                                          " font-weight: bold; font-size: 30pt; border: none; border-radius: 3px; }"));
    // A click goes through StartButtonPressed, the same path that a Return press reaches through
    // click().
    connect(m_start, &QPushButton::clicked, this, [this] { StartButtonPressed(); });

    layout->addWidget(m_title);
    layout->addWidget(m_table, 1);
    layout->addWidget(m_start, 0, Qt::AlignHCenter);
}

void OverviewPageViewController::StartButtonPressed() { emit segueToSplitView(); }

void OverviewPageViewController::keyPressEvent(QKeyEvent *event)
{
    // Return anywhere on the page acts as Start.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // click() emits clicked, which runs StartButtonPressed; the event is consumed and not
        // passed on to QWidget.
        m_start->click();
        return;
    }
    // Every other key gets QWidget's default handling.
    QWidget::keyPressEvent(event);
}
