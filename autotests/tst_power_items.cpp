// The load, thermal and battery item pages on the simulated Mac against the
// stand-in: real load processes, the simulated SMC answering them, the
// results, exam logs and extra facts that reach the service.
#include "autotests/support/ProcessProbe.h"
#include "autotests/support/ProfileVariant.h"
#include "autotests/support/ItemPageFixture.h"
#include "autotests/support/UiExam.h"
#include "core/app/LaunchInventory.h"
#include "core/base/CpuUsageMeter.h"
#include "core/base/LoadProcesses.h"
#include "core/base/Localized.h"
#include "core/base/ZevLogSender.h"
#include "hardware/SMCInterface.h"
#include "hardware/SMCSensors.h"
#include "hardware/SmcKeyDescriptions.h"
#include "platform/sim/SmcLoad.h"
#include "tests/power_display/BatteryFactsTable.h"
#include "tests/power_display/BatteryManualViewController.h"
#include "tests/power_display/BatteryTestViewController.h"
#include "tests/power_display/BatteryViewController.h"
#include "tests/power_display/FanViewController.h"
#include "tests/power_display/TemperatureViewController.h"
#include <QJsonDocument>
#include <QRegularExpression>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Every test starts on the macbookpro-intel-touchbar profile; a test calls powerMachine again to
// switch profile or exam configuration.
class PowerItems : public ItemPageFixture {
protected:
    void SetUp() override
    {
        ItemPageFixture::SetUp();
        // If the base set-up failed an assertion, no machine is loaded.
        if (HasFatalFailure()) return;
        powerMachine(QStringLiteral("macbookpro-intel-touchbar"));
    }
    // The machine, its sensor lists and an exam of the MacBook Pro's items.
    void powerMachine(const QString &profile, const QVariantMap &examConfig = {})
    {
        // Loads the profile, builds the temperature key list from the SMC values, clears the fan
        // state and adds the two extra rows.
        machine(profile);
        AppDelegate &d = AppDelegate::shared();
        SMCSensors sensors;
        SmcKeyDescriptions descriptions;
        // sortSmcKeys sorts the keys of every current SMC value, using the human-readable names;
        // only its temperature list is kept.
        const auto lists =
            LaunchInventory::sortSmcKeys(sensors.allValues().keys(), descriptions.smcKeyHumanReadableNames);
        d.TemperatureKeys = lists.temperature;
        // Fan dictionary, count and the SMC fan count are cleared, so a fan page counts the fans
        // again from the profile just loaded.
        d.FanDict.clear();
        d.FanCount.reset();
        SMCResetFanCountForTesting();
        // The login leaves the drain and the manual check out of every exam; their pages get rows here.
        d.allKeys << QStringLiteral("BatteryTest") << QStringLiteral("BatteryManual");
        // One -1 per added key keeps checkKeys as long as allKeys and leaves both new rows open.
        d.checkKeys << -1 << -1;
        // An empty map is the default, so a second call without a config clears any earlier one.
        d.ExamConfigDict = examConfig;
    }
    // The page on the machine set up by powerMachine, on the test's clock.
    template <class Page> Page *openPage()
    {
        auto *p = new Page;
        // The clock is set before show(), so any timer the page starts on showing runs on the
        // fixture clock.
        p->setClock(&clock);
        // The fixture's page holds the new page; opening a second page replaces the first.
        page.reset(p);
        p->show();
        return p;
    }
};

}   // namespace

TEST_F(PowerItems, TemperaturePassesUnderRealLoadAndLogsStartAndEnd)
{
    QList<std::function<void()>> usageDue;   // the usage sample's second, by hand
    // The delay hook records each deferred usage sample instead of scheduling it; the test fires
    // them by hand later.
    CpuUsageMeter::setDelayForTesting([&usageDue](int, QObject *, std::function<void()> fn) { usageDue.append(fn); });
    // This process is started outside LoadProcesses, to show that stopping the load leaves it
    // alone.
    auto outside = startOutsideYes();
    auto *p = openPage<TemperatureViewController>();
    EXPECT_FALSE(traceLines("Temperature And Fan View Did Appear").isEmpty());
    run(1, 1000);   // a first reading before the start
    p->StartButtonPressed();
    // Start sets a 60-second countdown.
    EXPECT_EQ(p->currSecond(), 60);
    ASSERT_TRUE(LoadProcesses::shared().waitForStarts(5000));
    const QList<qint64> load = LoadProcesses::shared().pids();
    // The start launches four load processes.
    EXPECT_EQ(load.size(), 4);
    // Twenty ticks are enough for the simulated SMC to heat past the pass rule; the pass stops the
    // load and empties the pid list.
    run(20, 1000);
    EXPECT_EQ(row("Temperature"), 1);
    EXPECT_EQ(p->status(), "Passed");
    EXPECT_TRUE(LoadProcesses::shared().pids().isEmpty());
    EXPECT_TRUE(waitUntilEnded(load));
    EXPECT_TRUE(processAlive(outside->processId())) << "a load-like process of someone else keeps running";

    // The usage points arrive only when their second has passed, never during the refresh.
    EXPECT_EQ(p->measurement().cpuUsage().values(), QList<double>(30, 0.0));
    ASSERT_FALSE(usageDue.isEmpty());
    for (const auto &due : usageDue) due();

    ASSERT_TRUE(s_standIn->waitForRequests(QStringLiteral("/api/app/exam/log/upload"), 1));
    const QJsonArray logs = examLogs(QStringLiteral("Temperature"));
    ASSERT_EQ(logs.size(), 1);
    const QJsonObject record = logs[0].toArray()[0].toObject();
    EXPECT_EQ(record.value("EXAM").toString(), "Temperature_Log");
    EXPECT_EQ(record.value("RESULT").toInt(), 1);
    const QJsonObject payload = record.value("DATA").toArray()[0].toObject().value("Temperature_Log").toObject();
    // The end temperature must exceed the start by more than 5.
    EXPECT_GT(payload.value("End Temperature").toDouble(), payload.value("Start Temperature").toDouble() + 5);
    outside->kill();
    outside->waitForFinished(5000);
}

TEST_F(PowerItems, TemperatureFailsOnAMachineThatDoesNotHeatAndKeyPressRestartsAtSixty)
{
    ProfileVariant cold(QStringLiteral("macbookpro-intel-touchbar"), QStringLiteral("smc"),
                        [](QJsonObject &smc) { setThermal(smc, QStringLiteral("temperatureRise"), 0); });
    ASSERT_TRUE(cold.ok());
    powerMachine(cold.path());
    auto *p = openPage<TemperatureViewController>();
    p->StartButtonPressed();
    // After 30 of the 60 seconds, a key press on the start button resets the countdown to 60.
    run(30, 1000);
    QTest::keyClick(p->StartButton(), Qt::Key_A);
    EXPECT_EQ(p->currSecond(), 60);
    // Seventy more ticks outlast the restarted 60 seconds, so the time-out fails the row and the
    // button returns to "Start".
    run(70, 1000);
    EXPECT_EQ(row("Temperature"), 0);
    EXPECT_EQ(p->status(), "Start");
    ASSERT_TRUE(s_standIn->waitForRequests(QStringLiteral("/api/app/exam/log/upload"), 1));
    const QJsonObject record = examLogs(QStringLiteral("Temperature"))[0].toArray()[0].toObject();
    EXPECT_EQ(record.value("RESULT").toInt(), 0);
    // The time-out takes the last reading as the end temperature before it reports.
    const QJsonObject payload = record.value("DATA").toArray()[0].toObject().value("Temperature_Log").toObject();
    EXPECT_TRUE(payload.contains("End Temperature"));
}

TEST_F(PowerItems, TemperatureAboveTheGuardMovesOnWithNoLoad)
{
    ProfileVariant hot(QStringLiteral("macbookpro-intel-touchbar"), QStringLiteral("smc"),
                       [](QJsonObject &smc) { setSmcKeyHex(smc, QStringLiteral("TCXC"), QStringLiteral("5200")); });
    ASSERT_TRUE(hot.ok());
    powerMachine(hot.path());
    auto *p = openPage<TemperatureViewController>();
    run(1, 1000);
    p->StartButtonPressed();
    // The 50 ms wait lets the sheet's answer arrive; waitForStarts is called only to be sure
    // nothing is pending, so its result is ignored.
    QTest::qWait(50);   // the sheet's answer
    LoadProcesses::shared().waitForStarts(5000);
    EXPECT_TRUE(LoadProcesses::shared().pids().isEmpty());
    int sheets = 0;
    // Counts the history entries with the high-temperature message; the test expects exactly one
    // sheet.
    for (const AlertSpec &a : Alerts::history()) sheets += a.message == Localized::text("ALERT_High_Temperature_Title");
    EXPECT_EQ(sheets, 1);
    EXPECT_EQ(row("Temperature"), -1);
    EXPECT_FALSE(p->testing());
    EXPECT_TRUE(examLogs(QStringLiteral("Temperature")).isEmpty());
}

TEST_F(PowerItems, FanPassesWithTheConfiguredTargetAndWithTargetZero)
{
    // The first round uses no config; the second sets SPEED_DIFFERENT_TARGET to 0 under key
    // "1015". The expected target is 3.0 and 0.0.
    for (const QVariantMap &config :
         {QVariantMap{}, QVariantMap{{"1015", QVariantMap{{"SPEED_DIFFERENT_TARGET", 0}}}}}) {
        // Each round clears the recorded requests, the page, the SMC load and the trace, so counts
        // of one refer to that round only.
        s_standIn->reset();
        page.reset();
        powerMachine(QStringLiteral("macbookpro-intel-touchbar"), config);
        SmcLoad::reset();
        ZevLogSender::sharedInstance().resetForTesting();
        auto *p = openPage<FanViewController>();
        run(1, 1000);
        p->StartButtonPressed();
        // The fan item counts down from 300 seconds; 40 ticks are enough for it to pass.
        EXPECT_EQ(p->currSecond(), 300);
        ASSERT_TRUE(LoadProcesses::shared().waitForStarts(5000));
        run(40, 1000);
        EXPECT_EQ(row("Fan"), 1) << "target " << p->measurement().rules().target();
        EXPECT_EQ(p->measurement().rules().target(), config.isEmpty() ? 3.0 : 0.0);
        ASSERT_TRUE(s_standIn->waitForRequests(QStringLiteral("/api/app/exam/log/upload"), 1));
        const QJsonObject record = examLogs(QStringLiteral("Fan"))[0].toArray()[0].toObject();
        EXPECT_EQ(record.value("EXAM").toString(), "Fan_Log");
        EXPECT_TRUE(record.value("DATA").toArray()[0].toObject().value("Fan_Log").toObject().contains("StartSpeed1"));
        // The trace lines the fan item writes, in the forms the service's people read.
        EXPECT_EQ(traceLines("FanDict: {").size(), 1);
        EXPECT_EQ(traceLines("startSpeed1 = ").size(), 1);
        // In C++, "\\n" is a backslash followed by n, and filter matches substrings. So this looks
        // for those two characters in the line, not for a line break.
        EXPECT_FALSE(traceLines("Fan1 current speed: ").filter("%)\\nPECI CPU Temp: ").isEmpty());
        EXPECT_EQ(
            traceLines(config.isEmpty() ? "Fan Speed Increased by 3.000000%" : "Fan Speed > 0% for 10 times").size(),
            1);
    }
}

TEST_F(PowerItems, FanIsNotAvailableWithoutFans)
{
    powerMachine(QStringLiteral("macbookair-m1"));
    auto *p = openPage<FanViewController>();
    p->StartButtonPressed();
    run(1, 1000);
    // A profile with no fans gives row -2 with status "NotAvailable", and no load is started.
    EXPECT_EQ(row("Fan"), -2);
    EXPECT_EQ(p->status(), "NotAvailable");
    EXPECT_TRUE(LoadProcesses::shared().pids().isEmpty());
}

TEST_F(PowerItems, BatteryHealthSendsElevenExtraFactsInOrderAndPasses)
{
    auto *p = openPage<BatteryViewController>();
    EXPECT_EQ(traceLines("Battery View Did Appear").size(), 1);
    ASSERT_TRUE(s_standIn->waitForRequests(QStringLiteral("/api/app/exam/update"), 1));
    const QJsonObject form =
        s_standIn->requests(QStringLiteral("/api/app/exam/update"))[0].toObject().value("form").toObject();
    QList<int> ids;
    for (const QJsonValue &e : form.value("EXAM_EXTRAS").toArray())
        ids << e.toObject().value("EXTRA_ID").toVariant().toInt();
    // Eleven extra ids, in this exact order, go out in the first update request.
    EXPECT_EQ(ids, QList<int>({31, 32, 33, 34, 35, 36, 37, 38, 53, 84, 85}));
    EXPECT_EQ(form.value("EXAM_TOKEN").toString(), AppDelegate::shared().ExamToken);
    // The facts reach the trace log; the token and the serial do not.
    const QStringList lines = ZevLogSender::sharedInstance().queuedLines();
    EXPECT_FALSE(lines.filter("Battery Data").isEmpty());
    EXPECT_TRUE(lines.filter(AppDelegate::shared().ExamToken).isEmpty());
    // No "Battery Data" line may contain the device's serial number.
    EXPECT_TRUE(lines.filter("Battery Data").filter(AppDelegate::shared().deviceInfo->sysSerialNumber()).isEmpty());
    p->StartButtonPressed();
    EXPECT_EQ(row("BatteryHealth"), 1);
    // Start passes the row at once and fills nine table rows.
    EXPECT_EQ(p->BatteryInfoTable()->rowCount(), 9);
}

TEST_F(PowerItems, BatteryHealthWaitsASecondUnderAutoRunAndStartsNothingOnceGone)
{
    // Auto-run is switched on here and off at the end, so later tests start without it.
    AutoRunControl::AutoRun().setRunning(true);
    {
        BatteryViewController gone;
        gone.show();
        EXPECT_FALSE(gone.testing()) << "the start waits one second";
        // Hiding the page before its one-second delay ends means nothing starts when the delay
        // fires.
        gone.hide();
        QTest::qWait(1500);   // the second is long over
        EXPECT_FALSE(gone.testing());
        EXPECT_EQ(row("BatteryHealth"), -1);
    }
    openPage<BatteryViewController>();
    // Under auto-run, a shown page passes by itself within 10 s, with no start press.
    EXPECT_TRUE(QTest::qWaitFor([] { return row("BatteryHealth") == 1; }, 10000));
    AutoRunControl::AutoRun().setRunning(false);
}

TEST_F(PowerItems, BatteryDrainPassesAlongTheTimelineAndLogsItsSamples)
{
    auto *p = openPage<BatteryTestViewController>();
    p->StartButtonPressed();
    ASSERT_TRUE(LoadProcesses::shared().waitForStarts(5000));
    EXPECT_EQ(LoadProcesses::shared().pids().size(), 4);
    // TestDuration + 1 ticks run the whole drain and one more tick, which stops the load.
    run(BatteryDrainRules::TestDuration + 1, 1000);
    EXPECT_EQ(row("BatteryTest"), 1);
    EXPECT_TRUE(LoadProcesses::shared().pids().isEmpty());
    ASSERT_TRUE(s_standIn->waitForRequests(QStringLiteral("/api/app/exam/log/upload"), 1));
    const QJsonObject record = examLogs(QStringLiteral("Battery Test"))[0].toArray()[0].toObject();
    const QJsonArray log = record.value("DATA").toArray()[0].toObject().value("Battery_Log").toArray();
    EXPECT_GT(log.size(), 90);
    // 6802 is the first sample's capacity from the profile.
    EXPECT_EQ(log[0].toObject().value("Capacity").toInt(), 6802);
    // The samples reach the trace log too, after the stop and before the upload.
    const QStringList data = traceLines("Battery Test Data: [");
    ASSERT_EQ(data.size(), 1);
    EXPECT_TRUE(data.first().contains("\"Capacity\":6802"));
    // The regular expression accepts exactly one DischargePercentage line ending in a number with
    // six decimals.
    EXPECT_EQ(traceLines("DischargePercentage = ").filter(QRegularExpression("= -?[0-9]+\\.[0-9]{6}$")).size(), 1);
}

TEST_F(PowerItems, BatteryDrainCountsItsThreeHundredSecondsFromTheLoadsStart)
{
    ProfileVariant plugged(QStringLiteral("macbookpro-intel-touchbar"), QStringLiteral("battery"), [](QJsonObject &b) {
        QJsonObject p = b.value("properties").toObject();
        p.insert("ExternalConnected", true);
        b.insert("properties", p);
    });
    ASSERT_TRUE(plugged.ok());
    powerMachine(plugged.path());
    // A responder that returns nullopt leaves each sheet open until answerOpenSheet.
    Alerts::setResponder([](const AlertSpec &) { return std::nullopt; });   // the operator answers later
    auto *p = openPage<BatteryTestViewController>();
    p->StartButtonPressed();
    ASSERT_EQ(Alerts::openSheetCount(), 1);
    run(100, 1000);
    // While the charging sheet is open the countdown still runs: 100 ticks take it from 300 to
    // 200.
    EXPECT_EQ(p->currSecond(), 200);
    // Unplugged meanwhile: OK starts the load, and the count starts again at the next tick.
    ProfileVariant unplugged(QStringLiteral("macbookpro-intel-touchbar"), QStringLiteral("battery"),
                             [](QJsonObject &) {});
    ASSERT_TRUE(unplugged.ok());
    // The empty change reloads the unchanged profile over the plugged one without rebuilding the
    // fixture rows.
    ASSERT_TRUE(MachineProfile::load(unplugged.path(), nullptr));
    Alerts::answerOpenSheet(Alerts::FirstButton);
    // A zero wait processes the events queued by the answer.
    QTest::qWait(0);
    ASSERT_TRUE(LoadProcesses::shared().waitForStarts(5000));
    EXPECT_EQ(LoadProcesses::shared().pids().size(), 4);
    EXPECT_EQ(p->CountDownLabel()->text(), "200") << "the label follows at the next tick";
    run(1, 1000);
    // The count restarts at 300 once the load starts, so the next tick shows 299.
    EXPECT_EQ(p->CountDownLabel()->text(), "299");
}

TEST_F(PowerItems, BatteryDrainChargingSheetAnswersStartAtMostOneTest)
{
    ProfileVariant plugged(QStringLiteral("macbookpro-intel-touchbar"), QStringLiteral("battery"), [](QJsonObject &b) {
        QJsonObject p = b.value("properties").toObject();
        p.insert("ExternalConnected", true);
        b.insert("properties", p);
    });
    ASSERT_TRUE(plugged.ok());
    powerMachine(plugged.path());
    Alerts::setResponder([](const AlertSpec &) { return std::nullopt; });   // the operator has not answered yet
    auto *p = openPage<BatteryTestViewController>();
    p->StartButtonPressed();
    ASSERT_EQ(Alerts::openSheetCount(), 1);
    // A charge that rises while the sheet is open passes nothing.
    run(BatteryDrainRules::TestDuration + 1, 1000);
    EXPECT_EQ(row("BatteryTest"), -1);
    EXPECT_FALSE(p->testing());
    // Answering after the end starts no load.
    Alerts::answerOpenSheet(Alerts::FirstButton);   // too late: the test is over
    QTest::qWait(20);
    LoadProcesses::shared().waitForStarts(5000);
    EXPECT_TRUE(LoadProcesses::shared().pids().isEmpty());
}

TEST_F(PowerItems, BatteryManualPassesOnTheOperatorsWord)
{
    auto *p = openPage<BatteryManualViewController>();
    EXPECT_EQ(traceLines("Battery Manual View Did Appear").size(), 1);
    EXPECT_FALSE(p->PassButton()->isVisible());
    // Start swaps the buttons; only the pass click sets the row, and then the start button shows
    // again.
    p->StartButtonPressed();
    EXPECT_TRUE(p->PassButton()->isVisible());
    EXPECT_FALSE(p->StartButton()->isVisible());
    p->PassButton()->click();
    EXPECT_EQ(row("BatteryManual"), 1);
    EXPECT_TRUE(p->StartButton()->isVisible());
    EXPECT_EQ(traceLines("Battery Manual Test Done").size(), 1);
}
