// The load, thermal and battery item pages on the simulated Mac against the
// stand-in: real load processes, the simulated SMC answering them, the
// results, exam logs and extra facts that reach the service.
#include "autotests/support/ProcessProbe.h"
#include "autotests/support/ProfileVariant.h"
#include "autotests/support/StandInSuite.h"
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
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class PowerItems : public StandInSuite {
protected:
    void SetUp() override
    {
        StandInSuite::SetUp();
        if (HasFatalFailure()) return;
        UiExam::reset();
        s_standIn->applySettings();
        SimClock::setManual(true);
        SimClock::reset();
        SmcLoad::reset();
        SMCResetFanCountForTesting();
        machine(QStringLiteral("macbookpro-intel-touchbar"));
    }
    void TearDown() override
    {
        LoadProcesses::shared().stopAll();
        LoadProcesses::shared().waitForStarts(5000);
        EXPECT_TRUE(waitUntilEnded(Platform::commands().running())) << "no load process of ours is left";
        CpuUsageMeter::setDelayForTesting(nullptr);
        SimClock::setManual(false);
        UiExam::reset();
        MachineProfile::load(QStringLiteral("macbookpro-intel-touchbar"));
    }
    // The machine, its sensor lists and an exam of the MacBook Pro's items.
    void machine(const QString &profile, const QVariantMap &examConfig = {})
    {
        ASSERT_TRUE(UiExam::loadMachine(profile));
        AppDelegate &d = AppDelegate::shared();
        SMCSensors sensors;
        SmcKeyDescriptions descriptions;
        const auto lists =
            LaunchInventory::sortSmcKeys(sensors.allValues().keys(), descriptions.smcKeyHumanReadableNames);
        d.TemperatureKeys = lists.temperature;
        d.FanDict.clear();
        d.FanCount.reset();
        SMCResetFanCountForTesting();
        UiExam::setUpExam(UiExam::macBookProItems());
        // The login leaves the drain and the manual check out of every exam; their pages get rows here.
        d.allKeys << QStringLiteral("BatteryTest") << QStringLiteral("BatteryManual");
        d.checkKeys << -1 << -1;
        d.ExamConfigDict = examConfig;
    }
    static int row(const char *key) { return AppDelegate::shared().rowStatus(AppDelegate::shared().rowOfKey(key)); }
    // The exam log records the stand-in received under one exam name.
    static QJsonArray examLogs(const QString &exam)
    {
        QJsonArray out;
        for (const QJsonValue &r : s_standIn->requests(QStringLiteral("/api/app/exam/log/upload"))) {
            const QJsonObject form = r.toObject().value("form").toObject();
            if (form.value("EXAM").toString() != exam) continue;
            const QJsonValue text = form.value("EXAM_LOG_JSON");
            out.append(text.isArray() ? text.toArray() : QJsonDocument::fromJson(text.toString().toUtf8()).array());
        }
        return out;
    }
    // Seconds of the profile clock, one refresh each, until the row is reported.
    static void runSeconds(ManualTicks &ticks, ItemPage &page, int seconds)
    {
        for (int i = 0; i < seconds && page.testing(); ++i) {
            SimClock::advance(1);
            ticks.tick();
            page.timerFired();
        }
    }
};

}   // namespace

TEST_F(PowerItems, TemperaturePassesUnderRealLoadAndLogsStartAndEnd)
{
    QList<std::function<void()>> usageDue;   // the usage sample's second, by hand
    CpuUsageMeter::setDelayForTesting([&usageDue](int, QObject *, std::function<void()> fn) { usageDue.append(fn); });
    auto outside = startOutsideYes();
    ManualTicks ticks;
    TemperatureViewController page(nullptr, &ticks);
    page.show();
    ticks.tick();   // a first reading before the start
    page.StartButtonPressed();
    EXPECT_EQ(page.currSecond(), 60);
    ASSERT_TRUE(LoadProcesses::shared().waitForStarts(5000));
    const QList<qint64> load = LoadProcesses::shared().pids();
    EXPECT_EQ(load.size(), 4);
    runSeconds(ticks, page, 20);
    EXPECT_EQ(row("Temperature"), 1);
    EXPECT_EQ(page.status(), "Passed");
    EXPECT_TRUE(LoadProcesses::shared().pids().isEmpty());
    EXPECT_TRUE(waitUntilEnded(load));
    EXPECT_TRUE(processAlive(outside->processId())) << "a load-like process of someone else keeps running";

    // The usage points arrive only when their second has passed, never during the refresh.
    EXPECT_EQ(page.measurement().cpuUsage().values(), QList<double>(30, 0.0));
    ASSERT_FALSE(usageDue.isEmpty());
    for (const auto &due : usageDue) due();

    ASSERT_TRUE(s_standIn->waitForRequests(QStringLiteral("/api/app/exam/log/upload"), 1));
    const QJsonArray logs = examLogs(QStringLiteral("Temperature"));
    ASSERT_EQ(logs.size(), 1);
    const QJsonObject record = logs[0].toArray()[0].toObject();
    EXPECT_EQ(record.value("EXAM").toString(), "Temperature_Log");
    EXPECT_EQ(record.value("RESULT").toInt(), 1);
    const QJsonObject payload = record.value("DATA").toArray()[0].toObject().value("Temperature_Log").toObject();
    EXPECT_GT(payload.value("End Temperature").toDouble(), payload.value("Start Temperature").toDouble() + 5);
    outside->kill();
    outside->waitForFinished(5000);
}

TEST_F(PowerItems, TemperatureFailsOnAMachineThatDoesNotHeatAndKeyPressRestartsAtSixty)
{
    ProfileVariant cold(QStringLiteral("macbookpro-intel-touchbar"), QStringLiteral("smc"),
                        [](QJsonObject &smc) { setThermal(smc, QStringLiteral("temperatureRise"), 0); });
    ASSERT_TRUE(cold.ok());
    machine(cold.path());
    ManualTicks ticks;
    TemperatureViewController page(nullptr, &ticks);
    page.show();
    page.StartButtonPressed();
    runSeconds(ticks, page, 30);
    QTest::keyClick(page.StartButton(), Qt::Key_A);
    EXPECT_EQ(page.currSecond(), 60);
    runSeconds(ticks, page, 70);
    EXPECT_EQ(row("Temperature"), 0);
    EXPECT_EQ(page.status(), "Start");
    ASSERT_TRUE(s_standIn->waitForRequests(QStringLiteral("/api/app/exam/log/upload"), 1));
    const QJsonObject record = examLogs(QStringLiteral("Temperature"))[0].toArray()[0].toObject();
    EXPECT_EQ(record.value("RESULT").toInt(), 0);
    const QJsonObject payload = record.value("DATA").toArray()[0].toObject().value("Temperature_Log").toObject();
    EXPECT_TRUE(payload.contains("End Temperature"));
}

TEST_F(PowerItems, TemperatureAboveTheGuardMovesOnWithNoLoad)
{
    ProfileVariant hot(QStringLiteral("macbookpro-intel-touchbar"), QStringLiteral("smc"),
                       [](QJsonObject &smc) { setSmcKeyHex(smc, QStringLiteral("TCXC"), QStringLiteral("5200")); });
    ASSERT_TRUE(hot.ok());
    machine(hot.path());
    ManualTicks ticks;
    TemperatureViewController page(nullptr, &ticks);
    page.show();
    ticks.tick();
    page.StartButtonPressed();
    QTest::qWait(50);   // the sheet's answer
    LoadProcesses::shared().waitForStarts(5000);
    EXPECT_TRUE(LoadProcesses::shared().pids().isEmpty());
    int sheets = 0;
    for (const AlertSpec &a : Alerts::history()) sheets += a.message == Localized::text("ALERT_High_Temperature_Title");
    EXPECT_EQ(sheets, 1);
    EXPECT_EQ(row("Temperature"), -1);
    EXPECT_FALSE(page.testing());
    EXPECT_TRUE(examLogs(QStringLiteral("Temperature")).isEmpty());
}

TEST_F(PowerItems, FanPassesWithTheConfiguredTargetAndWithTargetZero)
{
    for (const QVariantMap &config :
         {QVariantMap{}, QVariantMap{{"1015", QVariantMap{{"SPEED_DIFFERENT_TARGET", 0}}}}}) {
        s_standIn->reset();
        machine(QStringLiteral("macbookpro-intel-touchbar"), config);
        SmcLoad::reset();
        ManualTicks ticks;
        FanViewController page(nullptr, &ticks);
        page.show();
        ticks.tick();
        page.StartButtonPressed();
        EXPECT_EQ(page.currSecond(), 300);
        ASSERT_TRUE(LoadProcesses::shared().waitForStarts(5000));
        runSeconds(ticks, page, 40);
        EXPECT_EQ(row("Fan"), 1) << "target " << page.measurement().rules().target();
        EXPECT_EQ(page.measurement().rules().target(), config.isEmpty() ? 3.0 : 0.0);
        ASSERT_TRUE(s_standIn->waitForRequests(QStringLiteral("/api/app/exam/log/upload"), 1));
        const QJsonObject record = examLogs(QStringLiteral("Fan"))[0].toArray()[0].toObject();
        EXPECT_EQ(record.value("EXAM").toString(), "Fan_Log");
        EXPECT_TRUE(record.value("DATA").toArray()[0].toObject().value("Fan_Log").toObject().contains("StartSpeed1"));
    }
}

TEST_F(PowerItems, FanIsNotAvailableWithoutFans)
{
    machine(QStringLiteral("macbookair-m1"));
    ManualTicks ticks;
    FanViewController page(nullptr, &ticks);
    page.show();
    page.StartButtonPressed();
    ticks.tick();
    EXPECT_EQ(row("Fan"), -2);
    EXPECT_EQ(page.status(), "NotAvailable");
    EXPECT_TRUE(LoadProcesses::shared().pids().isEmpty());
}

TEST_F(PowerItems, BatteryHealthSendsElevenExtraFactsInOrderAndPasses)
{
    BatteryViewController page;
    page.show();
    ASSERT_TRUE(s_standIn->waitForRequests(QStringLiteral("/api/app/exam/update"), 1));
    const QJsonObject form =
        s_standIn->requests(QStringLiteral("/api/app/exam/update"))[0].toObject().value("form").toObject();
    QList<int> ids;
    for (const QJsonValue &e : form.value("EXAM_EXTRAS").toArray())
        ids << e.toObject().value("EXTRA_ID").toVariant().toInt();
    EXPECT_EQ(ids, QList<int>({31, 32, 33, 34, 35, 36, 37, 38, 53, 84, 85}));
    EXPECT_EQ(form.value("EXAM_TOKEN").toString(), AppDelegate::shared().ExamToken);
    // The facts reach the trace log; the token and the serial do not.
    const QStringList lines = ZevLogSender::sharedInstance().queuedLines();
    EXPECT_FALSE(lines.filter("Battery Data").isEmpty());
    EXPECT_TRUE(lines.filter(AppDelegate::shared().ExamToken).isEmpty());
    EXPECT_TRUE(lines.filter("Battery Data").filter(AppDelegate::shared().deviceInfo->sysSerialNumber()).isEmpty());
    page.StartButtonPressed();
    EXPECT_EQ(row("BatteryHealth"), 1);
    EXPECT_EQ(page.BatteryInfoTable()->rowCount(), 9);
}

TEST_F(PowerItems, BatteryHealthWaitsASecondUnderAutoRunAndStartsNothingOnceGone)
{
    AutoRunControl::AutoRun().setRunning(true);
    {
        BatteryViewController page;
        page.show();
        EXPECT_FALSE(page.testing()) << "the start waits one second";
        page.hide();
        QTest::qWait(1500);   // the second is long over
        EXPECT_FALSE(page.testing());
        EXPECT_EQ(row("BatteryHealth"), -1);
    }
    BatteryViewController page;
    page.show();
    EXPECT_TRUE(QTest::qWaitFor([] { return row("BatteryHealth") == 1; }, 10000));
    AutoRunControl::AutoRun().setRunning(false);
}

TEST_F(PowerItems, BatteryDrainPassesAlongTheTimelineAndLogsItsSamples)
{
    ManualTicks samples;
    BatteryTestViewController page(nullptr, &samples);
    page.show();
    page.StartButtonPressed();
    ASSERT_TRUE(LoadProcesses::shared().waitForStarts(5000));
    EXPECT_EQ(LoadProcesses::shared().pids().size(), 4);
    for (int s = 0; s <= BatteryDrainRules::TestDuration && page.testing(); ++s) {
        if (s % 3 == 0) samples.tick();
        SimClock::advance(1);
        page.timerFired();
    }
    EXPECT_EQ(row("BatteryTest"), 1);
    EXPECT_TRUE(LoadProcesses::shared().pids().isEmpty());
    ASSERT_TRUE(s_standIn->waitForRequests(QStringLiteral("/api/app/exam/log/upload"), 1));
    const QJsonObject record = examLogs(QStringLiteral("Battery Test"))[0].toArray()[0].toObject();
    const QJsonArray log = record.value("DATA").toArray()[0].toObject().value("Battery_Log").toArray();
    EXPECT_GT(log.size(), 90);
    EXPECT_EQ(log[0].toObject().value("Capacity").toInt(), 6802);
}

TEST_F(PowerItems, BatteryDrainChargingSheetAnswersStartAtMostOneTest)
{
    ProfileVariant plugged(QStringLiteral("macbookpro-intel-touchbar"), QStringLiteral("battery"), [](QJsonObject &b) {
        QJsonObject p = b.value("properties").toObject();
        p.insert("ExternalConnected", true);
        b.insert("properties", p);
    });
    ASSERT_TRUE(plugged.ok());
    machine(plugged.path());
    Alerts::setResponder([](const AlertSpec &) { return std::nullopt; });   // the operator has not answered yet
    ManualTicks samples;
    BatteryTestViewController page(nullptr, &samples);
    page.show();
    page.StartButtonPressed();
    ASSERT_EQ(Alerts::openSheetCount(), 1);
    // A charge that rises while the sheet is open passes nothing.
    for (int s = 0; s <= BatteryDrainRules::TestDuration; ++s) {
        if (s % 3 == 0) samples.tick();
        page.timerFired();
    }
    EXPECT_EQ(row("BatteryTest"), -1);
    EXPECT_FALSE(page.testing());
    Alerts::answerOpenSheet(Alerts::FirstButton);   // too late: the test is over
    QTest::qWait(20);
    LoadProcesses::shared().waitForStarts(5000);
    EXPECT_TRUE(LoadProcesses::shared().pids().isEmpty());
}

TEST_F(PowerItems, BatteryManualPassesOnTheOperatorsWord)
{
    BatteryManualViewController page;
    page.show();
    EXPECT_FALSE(page.PassButton()->isVisible());
    page.StartButtonPressed();
    EXPECT_TRUE(page.PassButton()->isVisible());
    EXPECT_FALSE(page.StartButton()->isVisible());
    page.PassButton()->click();
    EXPECT_EQ(row("BatteryManual"), 1);
    EXPECT_TRUE(page.StartButton()->isVisible());
}
