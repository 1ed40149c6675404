// The load, thermal and battery pages on the simulated Mac.
#include "autotests/support/ItemPageFixture.h"
#include <gtest/gtest.h>
#include "core/app/LaunchInventory.h"
#include "core/base/AppDelegate.h"
#include "hardware/SMCSensors.h"
#include "hardware/SmcKeyDescriptions.h"
#include "platform/sim/MachineProfile.h"
#include "autotests/support/ProcessProbe.h"
#include "autotests/support/ProfileVariant.h"
#include "core/base/LoadProcesses.h"
#include "hardware/SMCInterface.h"
#include "platform/sim/SmcLoad.h"
#include "tests/power_display/LoadMeasurements.h"
#include "tests/power_display/LoadPanels.h"
#include "tests/power_display/SensorChart.h"
#include "tests/power_display/VoltageAndCurrentViewController.h"
#include "platform/Commands.h"
#include <QLineSeries>
#include <QTableWidget>
#include <QTest>

namespace {
// Loads the named machine profile, reads every SMC key the simulated machine reports, and sorts
// the keys into temperature, voltage and current lists by their readable names. It stores those
// lists on the shared AppDelegate, where the pages and measurements look for them. If the load
// fails, the ASSERT leaves only this helper, because in a void function it returns from that
// function and not from the calling test.
void useProfileWithSensorLists(const QString &profile)
{
    ASSERT_TRUE(MachineProfile::load(profile));
    AppDelegate &d = AppDelegate::shared();
    SMCSensors sensors;
    SmcKeyDescriptions descriptions;
    const auto lists = LaunchInventory::sortSmcKeys(sensors.allValues().keys(), descriptions.smcKeyHumanReadableNames);
    d.TemperatureKeys = lists.temperature;
    d.VoltageKeys = lists.voltage;
    d.CurrentKeys = lists.current;
}
}   // namespace

TEST(VoltageAndCurrentPage, RefreshesWhileShownAndKeepsRowsWhenLeft)
{
    useProfileWithSensorLists(QStringLiteral("macbookpro-intel-touchbar"));
    // Without voltage keys, the row count comparisons below would pass trivially at zero.
    ASSERT_FALSE(AppDelegate::shared().VoltageKeys.isEmpty());
    VoltageAndCurrentViewController page;
    page.show();
    // Showing the page starts its periodic refresh, and hiding it below stops it.
    EXPECT_TRUE(page.refreshing());
    EXPECT_EQ(page.VoltageTable()->rowCount(), 0) << "the first refresh comes a second after showing";
    // Calls the refresh directly instead of waiting for the timer, so the test does not depend on
    // real time.
    page.updateInfo();
    const int voltages = page.VoltageTable()->rowCount();
    EXPECT_EQ(voltages, AppDelegate::shared().VoltageKeys.size());
    EXPECT_EQ(page.CurrentTable()->rowCount(), AppDelegate::shared().CurrentKeys.size());
    // Only one voltage cell in column 1 has to parse as a number, so rows whose value is missing
    // or shown as raw bytes do not fail the test.
    bool someNumber = false;
    for (int r = 0; r < voltages; ++r) {
        bool ok = false;
        page.VoltageTable()->item(r, 1)->text().toDouble(&ok);
        someNumber = someNumber || ok;
    }
    EXPECT_TRUE(someNumber);
    // Leaving the page stops the refreshing but keeps the last rows in the table, so the count
    // stays as it was.
    page.hide();
    EXPECT_FALSE(page.refreshing());
    EXPECT_EQ(page.VoltageTable()->rowCount(), voltages);
}

// The charts come after the page's first showing, or at the first reading if
// that is sooner; no reading is lost either way.
TEST(TemperaturePanel, ChartsComeAfterTheFirstPaintOrWithTheFirstReading)
{
    useProfileWithSensorLists(QStringLiteral("macbookpro-intel-touchbar"));
    {
        // A panel built on the measurement but never shown has no chart yet.
        TemperatureMeasurement m(false);
        TemperaturePanel panel(&m);
        EXPECT_EQ(panel.GraphHostingViewForCpuTemp(), nullptr);
        m.refresh();   // a reading before any paint
        ASSERT_NE(panel.GraphHostingViewForCpuTemp(), nullptr);
        ASSERT_TRUE(m.rules().currentTemperature());
        // The CPU chart line must match the measurement's temperature window point for point. That
        // proves the reading taken before any paint reached the chart, and that its last point is
        // the current CPU temperature.
        const QLineSeries *line = panel.GraphHostingViewForCpuTemp()->series(QStringLiteral("CpuTemperature"));
        ASSERT_NE(line, nullptr);
        const QList<double> &held = m.cpuTemp().values();
        ASSERT_EQ(line->count(), held.size());
        for (int i = 0; i < held.size(); ++i) EXPECT_EQ(line->at(i).y(), held[i]) << i;
        EXPECT_EQ(line->at(line->count() - 1).y(), *m.rules().currentTemperature());
    }
    {
        TemperatureMeasurement m(false);
        TemperaturePanel panel(&m);
        // This time the panel is shown. The chart then appears by itself after exposure, within
        // two seconds, without any reading forced by the test.
        panel.resize(800, 500);
        panel.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
        EXPECT_TRUE(QTest::qWaitFor([&] { return panel.GraphHostingViewForCpuTemp() != nullptr; }, 2000));
        // The CPU usage chart comes with the temperature chart and is visible on the shown panel.
        ASSERT_NE(panel.GraphHostingViewForCpuUsage(), nullptr);
        EXPECT_TRUE(panel.GraphHostingViewForCpuUsage()->isVisible());
    }
}

// ------------------------------------------------------------ measurements under real load

namespace {
// The measurements without a page, on the pages' fixture: the machine on the manual
// clock, every load process of ours ended after each test.
struct Measure : ItemPageFixture {
    // Seconds of the profile clock, one refresh and pass check each.
    static ItemVerdict runSeconds(TemperatureMeasurement &m, int seconds)
    {
        // Advances the simulated clock by one second before each refresh, so readings follow the
        // profile's timeline. The first verdict other than None ends the loop and is returned: a
        // pass at the 7th of 20 seconds returns Pass after 7 refreshes. None means no verdict came
        // within the given seconds.
        for (int i = 0; i < seconds; ++i) {
            SimClock::advance(1);
            m.refresh();
            const ItemVerdict v = m.check();
            if (v != ItemVerdict::None) return v;
        }
        return ItemVerdict::None;
    }
};
}   // namespace

TEST_F(Measure, TemperatureRisesUnderRealLoadAndPasses)
{
    useProfileWithSensorLists(QStringLiteral("macbookpro-intel-touchbar"));
    // Starts a process outside the measurement. It must still be alive after stop, which shows
    // that stop ends only the processes the measurement started.
    auto outside = startOutsideYes();
    TemperatureMeasurement m(false);
    // The refresh before start gives the rules a reading, so the start temperature is known when
    // the load begins.
    m.appear();
    m.refresh();
    ASSERT_TRUE(m.rules().currentTemperature());
    EXPECT_TRUE(m.rules().hasPeciCpu());
    m.start();
    ASSERT_TRUE(LoadProcesses::shared().waitForStarts(5000));
    // On this profile the measurement runs four load processes.
    EXPECT_EQ(LoadProcesses::shared().pids().size(), 4);
    EXPECT_EQ(runSeconds(m, 20), ItemVerdict::Pass);
    // A pass means the logged end temperature is more than five degrees above the logged start
    // temperature.
    EXPECT_GT(m.rules().testLog().value("End Temperature").toDouble(),
              m.rules().testLog().value("Start Temperature").toDouble() + 5);
    EXPECT_EQ(m.cpuTemp().values().last(), *m.rules().currentTemperature());
    // The pids are taken before stop so the test can wait on exactly those processes.
    const QList<qint64> pids = LoadProcesses::shared().pids();
    m.stop();
    EXPECT_TRUE(waitUntilEnded(pids));
    EXPECT_TRUE(processAlive(outside->processId()));
    outside->kill();
    outside->waitForFinished(5000);
}

TEST_F(Measure, AMachineThatDoesNotHeatNeverPasses)
{
    // This variant edits the profile's SMC section so the temperature does not rise under load.
    ProfileVariant cold(QStringLiteral("macbookpro-intel-touchbar"), QStringLiteral("smc"),
                        [](QJsonObject &smc) { setThermal(smc, QStringLiteral("temperatureRise"), 0); });
    ASSERT_TRUE(cold.ok());
    useProfileWithSensorLists(cold.path());
    TemperatureMeasurement m(false);
    m.appear();
    m.refresh();
    m.start();
    ASSERT_TRUE(LoadProcesses::shared().waitForStarts(5000));
    EXPECT_EQ(LoadProcesses::shared().pids().size(), 4);
    // Sixty simulated seconds under load bring no verdict, because the temperature never rises by
    // more than five degrees.
    EXPECT_EQ(runSeconds(m, 60), ItemVerdict::None);
    // The timeout logs the last reading as the end temperature, which here equals the start.
    m.rules().timedOut();
    EXPECT_EQ(m.rules().testLog().value("End Temperature"), m.rules().testLog().value("Start Temperature"));
}

TEST_F(Measure, AStartAboveTheGuardStartsNoLoad)
{
    // The edited key makes the first CPU reading 85, as checked below, which is above the guard of
    // 80.
    ProfileVariant hot(QStringLiteral("macbookpro-intel-touchbar"), QStringLiteral("smc"),
                       [](QJsonObject &smc) { setSmcKeyHex(smc, QStringLiteral("TCXC"), QStringLiteral("5500")); });
    ASSERT_TRUE(hot.ok());
    useProfileWithSensorLists(hot.path());
    TemperatureMeasurement m(false);
    int guards = 0;
    // Counts guardFired emissions to show that the guard fires once at start and not again on
    // later readings.
    QObject::connect(&m, &TemperatureMeasurement::guardFired, [&guards] { ++guards; });
    m.appear();
    m.refresh();
    EXPECT_EQ(*m.rules().currentTemperature(), 85.0);
    m.start();
    EXPECT_EQ(guards, 1);
    LoadProcesses::shared().waitForStarts(5000);
    // A tripped guard ends the test before any load starts, so no load process is listed.
    EXPECT_TRUE(LoadProcesses::shared().pids().isEmpty());
    EXPECT_EQ(runSeconds(m, 5), ItemVerdict::None);
    EXPECT_EQ(guards, 1);
}

TEST_F(Measure, FansSpeedUpUnderLoadOrStayAtTheirSpeed)
{
    useProfileWithSensorLists(QStringLiteral("macbookpro-intel-touchbar"));
    {
        // FanMeasurement takes the same 3.0 as FanCheck in the rules tests, where it is the rise
        // each fan must exceed.
        FanMeasurement m(3.0);
        m.appear();
        m.refresh();
        ASSERT_EQ(m.fans().size(), 2);
        m.start();
        ASSERT_TRUE(LoadProcesses::shared().waitForStarts(5000));
        ItemVerdict v = ItemVerdict::None;
        // Runs for up to thirty simulated seconds and stops at the first verdict.
        for (int i = 0; i < 30 && v == ItemVerdict::None; ++i) {
            SimClock::advance(1);
            m.refresh();
            v = m.check();
        }
        // On failure, prints both fans' percentages, the fan count, the simulated load level and
        // whether the rules are still testing. This tells a slow fan apart from a test that never
        // started.
        EXPECT_EQ(v, ItemVerdict::Pass) << m.fans().value(0).percentage << " " << m.fans().value(1).percentage
                                        << " count " << AppDelegate::shared().FanCount.value_or(-1) << " load "
                                        << SmcLoad::level() << " testing " << m.rules().testing();
        m.stop();
    }
    // This variant sets fanLoadFraction to 0, so load no longer raises the fans.
    ProfileVariant still(QStringLiteral("macbookpro-intel-touchbar"), QStringLiteral("smc"),
                         [](QJsonObject &smc) { setThermal(smc, QStringLiteral("fanLoadFraction"), 0); });
    ASSERT_TRUE(still.ok());
    FanMeasurement m(3.0);
    m.appear();
    m.refresh();
    m.start();
    ASSERT_TRUE(LoadProcesses::shared().waitForStarts(5000));
    EXPECT_EQ(LoadProcesses::shared().pids().size(), 4);
    // With a 3.0 target only a rise can pass, so forty checks with steady fans must all stay at
    // None.
    for (int i = 0; i < 40; ++i) {
        SimClock::advance(1);
        m.refresh();
        EXPECT_EQ(m.check(), ItemVerdict::None);
    }
}

TEST_F(Measure, BatteryDrainsAlongTheTimelineUnderLoad)
{
    // The battery test needs only the profile, not the sensor lists.
    ASSERT_TRUE(MachineProfile::load(QStringLiteral("macbookpro-intel-touchbar")));
    BatteryDrainMeasurement m;
    m.appear();
    // The profile's battery is above the minimum level and not on external power, so the load may
    // start without a sheet.
    ASSERT_EQ(m.begin(), BatteryDrainRules::Precondition::StartLoad);
    m.sample();   // a sample before the load does not set the start
    m.startLoad();
    // Samples every three simulated seconds from 0 through TestDuration inclusive, which gives
    // TestDuration / 3 + 1 samples when TestDuration is a multiple of 3. Adding the one sample
    // taken before the load gives the count checked below.
    for (int t = 0; t <= BatteryDrainRules::TestDuration; t += 3) {
        m.sample();
        SimClock::advance(3);
    }
    // The start capacity comes from the first sample after the load starts.
    EXPECT_EQ(m.rules().startCapacity(), 6802);
    EXPECT_EQ(m.rules().verdict(), ItemVerdict::Pass);
    EXPECT_EQ(m.battery()->currentCapacity, 6668);
    EXPECT_EQ(m.rules().samples().size(), 2 + BatteryDrainRules::TestDuration / 3);
    m.stop();

    struct Case {
        const char *property;
        QJsonValue value;
        BatteryDrainRules::Precondition expected;
    };
    // Each case changes one battery property. External power gives the charging sheet. A raw
    // capacity that puts the level at exactly 80 gives the minimum level sheet, because the level
    // must be above 80.
    const Case cases[] = {
        {"ExternalConnected", true, BatteryDrainRules::Precondition::ChargingSheet},
        {"AppleRawCurrentCapacity", 6498, BatteryDrainRules::Precondition::MinimumLevelSheet},   // 80.0 %
    };
    SimClock::reset();   // before the timeline's first change
    for (const Case &c : cases) {
        // Copies the battery's properties object, sets the case's property and writes the object
        // back, because the QJsonObject returned by value is a copy.
        ProfileVariant v(QStringLiteral("macbookpro-intel-touchbar"), QStringLiteral("battery"), [&c](QJsonObject &b) {
            QJsonObject p = b.value("properties").toObject();
            p.insert(QString::fromLatin1(c.property), c.value);
            b.insert("properties", p);
        });
        ASSERT_TRUE(v.ok());
        BatteryDrainMeasurement d;
        d.appear();
        // begin reports which precondition holds, and the property name is printed on failure.
        EXPECT_EQ(d.begin(), c.expected) << c.property;
    }
}

TEST_F(Measure, FanChartHasASecondLineOnlyForTwoFans)
{
    struct Case {
        const char *profile;
        QStringList lines;
    };
    const Case cases[] = {{"macbookpro-intel-touchbar", {"FanSpeed0", "FanSpeed1"}}, {"imac-intel", {"FanSpeed0"}}};
    for (const Case &c : cases) {
        ASSERT_TRUE(MachineProfile::load(QString::fromLatin1(c.profile)));
        // Clears the cached fan count and the fan dictionary so that this profile's fans are read
        // afresh.
        SMCResetFanCountForTesting();
        AppDelegate::shared().FanDict.clear();
        FanMeasurement m(3.0);
        FanPanel panel(&m);
        // As with the temperature panel, the chart is created at the first refresh.
        EXPECT_EQ(panel.GraphHostingViewForFanSpeed(), nullptr);
        m.refresh();
        ASSERT_NE(panel.GraphHostingViewForFanSpeed(), nullptr);
        // There is one plot per fan, two for the two-fan profile and one for the other, and the
        // table has one row per plot.
        EXPECT_EQ(panel.GraphHostingViewForFanSpeed()->plotIds(), c.lines) << c.profile;
        EXPECT_EQ(panel.FanSpeedTable()->rowCount(), c.lines.size());
    }
}
