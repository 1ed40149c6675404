/*
 * The battery drain page checks the precondition after the start, may show a sheet, then runs a
 * load and samples the battery on each tick of m_ticks. It shows capacity, current, voltage and
 * temperature. Work goes through m_measurement, which holds BatteryDrainRules. m_sheet is a
 * counter that voids a sheet's answer once the test stops, its own timers stop, or the sheet has
 * already been answered. At the end of the countdown the session asks verdict(). On a Pass or Fail
 * conclusion the collected samples are logged, uploaded and cleared.
 */
#include "tests/power_display/BatteryTestViewController.h"
#include "core/base/Alerts.h"
#include "core/base/Localized.h"
#include "core/base/ZevLogSender.h"
#include "tests/common/ItemPageRegistry.h"
#include "tests/power_display/ExamUploads.h"
#include <QGridLayout>
#include <QJsonArray>
#include <QJsonDocument>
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

BatteryTestViewController::BatteryTestViewController(QWidget *parent)
    : ItemPage(itemSpec(), parent),
      m_ticks(makeTicks(3000))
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
                // Raising m_sheet makes any open sheet's later answer do nothing.
                ++m_sheet;
                m_measurement.stop();
            },
        .reset =
            [this] {
                m_measurement.appear();
                showValues();
                // The ticks start again on every reset; checkPassCondition samples only while
                // testing.
                m_ticks->start([this] { checkPassCondition(); });
            },
        .stopOwnTimers =
            [this] {
                m_ticks->stop();
                ++m_sheet;
                m_measurement.stop();
            },
        .verdictAtTimeOut = [this] { return verdict(); },
    });
    connect(&m_measurement, &BatteryDrainMeasurement::sampled, this, &BatteryTestViewController::showValues);
    // After the result's report and stop: the samples go to the trace log and
    // the exam log, and a new list begins.
    connect(&session(), &ItemSession::concluded, this, [this](ItemVerdict v) {
        // Only Pass and Fail upload samples. On MovedOn, verdict() has already cleared the
        // samples.
        if (v != ItemVerdict::Pass && v != ItemVerdict::Fail) return;
        const QVariantList samples = m_measurement.rules().samples();
        ZevLogSender::sharedInstance().addLog(
            QStringLiteral("Battery Test Data: %1")
                .arg(QString::fromUtf8(
                    QJsonDocument(QJsonArray::fromVariantList(samples)).toJson(QJsonDocument::Compact))),
            LogLevelInfo);
        ExamUploads::sendExamLog(itemKey(), QStringLiteral("Battery Test"), QStringLiteral("Battery_Log"),
                                 v == ItemVerdict::Pass ? 1 : 0, samples);
        m_measurement.rules().clearSamples();
    });
}

// The tick callback captures this, so the ticks stop before the page goes away.
BatteryTestViewController::~BatteryTestViewController() { m_ticks->stop(); }

void BatteryTestViewController::getChargeInfo()
{
    if (!session().testing()) return;
    // Each call takes a new number. For example, a sheet shown as 5 becomes dead once stop raises
    // m_sheet to 6, and the answer's own increment ignores a second answer.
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
        session().restartCount();   // the 300 seconds run from the load's start
        return;
    case BatteryDrainRules::Precondition::ChargingSheet:
        Alerts::beginSheet(this,
                           {Localized::text(QStringLiteral("ALERT_Charging")),
                            {},
                            {Localized::text(QStringLiteral("OK")), Localized::text(QStringLiteral("Cancel"))},
                            true},
                           answer([this](int code) {
                               // OK checks the precondition again, which may show another sheet.
                               // Cancel leaves without a result, and other codes do nothing.
                               if (code == Alerts::FirstButton) {
                                   m_measurement.appear();   // the adapter may be gone now
                                   getChargeInfo();
                               } else if (code == Alerts::SecondButton) {
                                   session().leaveWithoutResult();
                               }
                           }));
        return;
    case BatteryDrainRules::Precondition::MinimumLevelSheet:
        // The string "%1%2%%3" becomes text1 + "80" + "%" + text2, because the literal % before %3
        // survives the .arg calls.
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
    // Ticks keep arriving outside a test; they are ignored then.
    if (!session().testing()) return;
    m_measurement.sample();
}

void BatteryTestViewController::showValues()
{
    const std::optional<BatterySnapshot> b = m_measurement.battery();
    if (!b) return;
    // A missing capacity shows 0 mAh. Temperature is in hundredths, so 2534 shows as "25.34 °C".
    m_values[0]->setText(QStringLiteral("%1 mAh").arg(b->currentCapacity.value_or(0)));
    m_values[1]->setText(QStringLiteral("%1 mA").arg(b->amperage));
    m_values[2]->setText(QStringLiteral("%1 mV").arg(b->voltage));
    m_values[3]->setText(QStringLiteral("%1 °C").arg(double(b->temperature) / 100.0, 0, 'f', 2));
}

ItemVerdict BatteryTestViewController::verdict()
{
    // The logged drop uses a fresh battery read, not the rules' last sample, and is logged as NaN
    // when it cannot be computed.
    const ItemVerdict v = m_measurement.rules().verdict();
    const std::optional<BatterySnapshot> b = m_measurement.battery();
    if (b) {
        const std::optional<double> drop =
            BatteryDrainRules::drop(m_measurement.rules().startCapacity(), b->currentCapacity, b->maxCapacity);
        ZevLogSender::sharedInstance().addLog(QString::asprintf("DischargePercentage = %f", drop.value_or(qQNaN())),
                                              LogLevelInfo);
    }
    if (v == ItemVerdict::Pass || v == ItemVerdict::Fail) return v;
    // The load never ran (a sheet was never answered): nothing to judge.
    m_measurement.rules().clearSamples();
    return ItemVerdict::MovedOn;
}
