#include "tests/power_display/BatteryTestViewController.h"
#include "core/base/Alerts.h"
#include "core/base/Localized.h"
#include "core/base/ZevLogSender.h"
#include "tests/common/ItemPageRegistry.h"
#include "tests/power_display/ExamUploads.h"
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

ITEM_PAGE(BatteryTestViewController, 280)

ItemSpec BatteryTestViewController::itemSpec()
{
    // A key press does not restart this count.
    return {.keys = {QStringLiteral("BatteryTest")},
            .logName = QStringLiteral("BatteryTest"),
            .titleKey = QStringLiteral("BatteryTest"),
            .countdownSeconds = BatteryDrainRules::TestDuration,
            .afterPass = HandOver::WhenRowReportedAndRunning,
            .afterFail = HandOver::WhenRowReportedAndRunning,
            .swipe = Swipe::NextOnly,
            .statusFollowsCountdown = true,
            .monitorMask = 0};
}

BatteryTestViewController::BatteryTestViewController(QWidget *parent, TickSource *sampleTicks)
    : ItemPage(itemSpec(), parent),
      m_ownTicks(sampleTicks ? nullptr : std::make_unique<TimerTicks>(3000)),
      m_ticks(sampleTicks ? sampleTicks : m_ownTicks.get())
{
    auto *layout = new QVBoxLayout(contentArea());
    auto *status = new QLabel(Localized::text(QStringLiteral("Battery_Status")), contentArea());
    status->setObjectName(QStringLiteral("StatusLabel"));
    layout->addWidget(status);
    auto *grid = new QGridLayout;
    const char *titles[4] = {"Capacity_Title", "Current_Title", "Voltage_Title", "Temperature_Title"};
    for (int i = 0; i < 4; ++i) {
        grid->addWidget(new QLabel(Localized::text(QString::fromLatin1(titles[i])), contentArea()), i, 0);
        m_values[i] = new QLabel(contentArea());
        grid->addWidget(m_values[i], i, 1);
    }
    layout->addLayout(grid);
    layout->addStretch(1);

    session().setHooks({
        .start =
            [this] {
                m_measurement.begin();
                getChargeInfo();
            },
        .stop =
            [this] {
                ++m_sheet;
                m_measurement.stop();
            },
        .reset =
            [this] {
                m_measurement.appear();
                showValues();
                m_ticks->start([this] { checkPassCondition(); });
            },
        .stopOwnTimers =
            [this] {
                m_ticks->stop();
                ++m_sheet;
                m_measurement.stop();
            },
        .timeOut = [this] { verdict(); },
    });
    connect(&m_measurement, &BatteryDrainMeasurement::sampled, this, &BatteryTestViewController::showValues);
}

BatteryTestViewController::~BatteryTestViewController() { m_ticks->stop(); }

void BatteryTestViewController::getChargeInfo()
{
    if (!session().testing()) return;
    const quint64 sheet = ++m_sheet;
    // A sheet's answer acts once, and only for the test that showed it.
    auto answer = [this, sheet](std::function<void(int)> act) {
        return [this, sheet, act](int code) {
            if (sheet != m_sheet || !session().testing()) return;
            ++m_sheet;
            act(code);
        };
    };
    switch (m_measurement.precondition()) {
    case BatteryDrainRules::Precondition::StartLoad:
        m_measurement.startLoad();
        session().startCountdown();   // the 300 seconds run from the load's start
        return;
    case BatteryDrainRules::Precondition::ChargingSheet:
        Alerts::beginSheet(this,
                           {Localized::text(QStringLiteral("ALERT_Charging")),
                            {},
                            {Localized::text(QStringLiteral("OK")), Localized::text(QStringLiteral("Cancel"))},
                            true},
                           answer([this](int code) {
                               if (code == Alerts::FirstButton) {
                                   m_measurement.appear();   // the adapter may be gone now
                                   getChargeInfo();
                               } else if (code == Alerts::SecondButton) {
                                   session().toggle();
                                   if (session().port().autoRunRunning()) session().moveOn();
                               }
                           }));
        return;
    case BatteryDrainRules::Precondition::MinimumLevelSheet:
        Alerts::beginSheet(this,
                           {QStringLiteral("%1%2%%3")
                                .arg(Localized::text(QStringLiteral("ALERT_Minimum_Battery_Level1")))
                                .arg(BatteryDrainRules::MinimumBatteryLevel, 0, 'f', 0)
                                .arg(Localized::text(QStringLiteral("ALERT_Minimum_Battery_Level2"))),
                            {},
                            {},
                            true},
                           answer([this](int) { session().toggle(); }));
        return;
    }
}

void BatteryTestViewController::checkPassCondition()
{
    if (!session().testing()) return;
    m_measurement.sample();
}

void BatteryTestViewController::showValues()
{
    const std::optional<BatterySnapshot> b = m_measurement.battery();
    if (!b) return;
    m_values[0]->setText(QStringLiteral("%1 mAh").arg(b->currentCapacity.value_or(0)));
    m_values[1]->setText(QStringLiteral("%1 mA").arg(b->amperage));
    m_values[2]->setText(QStringLiteral("%1 mV").arg(b->voltage));
    m_values[3]->setText(QStringLiteral("%1 °C").arg(double(b->temperature) / 100.0, 0, 'f', 2));
}

void BatteryTestViewController::verdict()
{
    const ItemVerdict v = m_measurement.rules().verdict();
    const std::optional<BatterySnapshot> b = m_measurement.battery();
    if (b) {
        const std::optional<double> drop =
            BatteryDrainRules::drop(m_measurement.rules().startCapacity(), b->currentCapacity, b->maxCapacity);
        ZevLogSender::sharedInstance().addLog(QStringLiteral("DischargePercentage = %1").arg(drop.value_or(qQNaN())),
                                              LogLevelInfo);
    }
    const QVariantList samples = m_measurement.rules().samples();
    if (v == ItemVerdict::Pass || v == ItemVerdict::Fail) {
        if (v == ItemVerdict::Pass) session().pass();
        else session().fail();
        ExamUploads::sendExamLog(QStringLiteral("Battery Test"), QStringLiteral("Battery_Log"),
                                 v == ItemVerdict::Pass ? 1 : 0, samples);
    } else {
        // The load never ran (a sheet was never answered): nothing to judge.
        if (session().testing()) session().toggle();
        if (session().port().autoRunRunning()) session().moveOn();
    }
    m_measurement.rules().clearSamples();
}
