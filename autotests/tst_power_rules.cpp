// Rules of the load, thermal and battery items, without a window: the
// temperature and fan checks, the battery verdicts and facts, the voltage and
// current rows, the CPU usage arithmetic and the charts' windows and axes.
#include <gtest/gtest.h>
#include "core/base/CpuUsageMeter.h"
#include "platform/host/ProcStatCpuTicks.h"
#include "platform/sim/SimPlatform.h"
#include "tests/power_display/BatteryRules.h"
#include "tests/power_display/FanCheck.h"
#include "tests/power_display/SensorChart.h"
#include "tests/power_display/TemperatureRules.h"
#include "tests/power_display/VoltageCurrentRows.h"
#include "platform/CpuTicks.h"
#include <QLineSeries>
#include <QValueAxis>
#include <cmath>
#include <limits>

namespace {
using Candidates = QList<QPair<QString, QVariant>>;
// Builds a reading list with an ambient row and one CPU row at v, so tests can give the rules a
// CPU temperature with nothing else in the way.
Candidates cpuAt(double v, const QString &name = QStringLiteral("CPU Core 1"))
{
    return {{QStringLiteral("Ambient"), 30.0}, {name, v}};
}
}   // namespace

// ------------------------------------------------------------ temperature

TEST(TemperatureRules, RowsKeepOnlyReadingsStrictlyBetween0And100)
{
    TemperatureRules r(false);
    const Candidates c = {{"A", 0.0},
                          {"B", 0.01},
                          {"C", 99.99},
                          {"D", 100.0},
                          {"E", -3.0},
                          {"F", QVariant()},
                          {"G", QByteArray("\x01\x02")},
                          {"H", std::nan("")},
                          {"I", 45.5}};
    QStringList names;
    for (const SensorRow &row : r.refresh(c)) names << row.name;
    EXPECT_EQ(names, QStringList({"B", "C", "I"}));
}

TEST(TemperatureRules, PassNeedsMoreThanFiveDegreesAboveStart)
{
    struct Case {
        double start, now;
        ItemVerdict v;
    };
    // The rise must be strictly more than five degrees: 45 to 50 is not enough, while 50.01 is. A
    // start of 79.99 is under the guard of 80, so a later 85 passes instead of tripping the guard,
    // because the guard looks only at the start reading.
    const Case cases[] = {{45.00, 50.00, ItemVerdict::None},
                          {45.00, 50.01, ItemVerdict::Pass},
                          {45.00, 44.00, ItemVerdict::None},
                          {79.99, 85.00, ItemVerdict::Pass}};
    for (const Case &c : cases) {
        TemperatureRules r(false);
        // The reading taken before start becomes the start temperature.
        r.refresh(cpuAt(c.start));
        ASSERT_EQ(r.start(), TemperatureRules::Event::None);
        r.refresh(cpuAt(c.now));
        EXPECT_EQ(r.check(), c.v) << c.start << " -> " << c.now;
        if (c.v == ItemVerdict::Pass) {
            // On a pass, both the start reading and the end reading are logged.
            EXPECT_DOUBLE_EQ(r.testLog().value("Start Temperature").toDouble(), c.start);
            EXPECT_DOUBLE_EQ(r.testLog().value("End Temperature").toDouble(), c.now);
        }
    }
}

TEST(TemperatureRules, GuardAtEightyEndsTheTestAtStartOrAtTheFirstReading)
{
    {   // A reading already there: the start itself trips.
        TemperatureRules r(false);
        // 80 is at the guard, so starting trips it at once.
        r.refresh(cpuAt(80.0));
        EXPECT_EQ(r.start(), TemperatureRules::Event::GuardFired);
        EXPECT_TRUE(r.guardTripped());
        EXPECT_FALSE(r.testing()) << "a tripped guard ends the test, so no load may start";
        // After the guard has tripped, even a large rise gives no verdict.
        r.refresh(cpuAt(95.0));
        EXPECT_EQ(r.check(), ItemVerdict::None);
    }
    {   // Started before any reading: the first reading is the start and trips once.
        TemperatureRules r(false);
        EXPECT_EQ(r.start(), TemperatureRules::Event::None);
        TemperatureRules::Event e;
        // Because start came first, the first reading becomes the start temperature and is checked
        // against the guard at that point. The out parameter reports the event.
        r.refresh(cpuAt(85.0), &e);
        EXPECT_EQ(e, TemperatureRules::Event::GuardFired);
        r.refresh(cpuAt(86.0), &e);
        EXPECT_EQ(e, TemperatureRules::Event::None) << "the guard fires once";
        EXPECT_DOUBLE_EQ(r.testLog().value("Start Temperature").toDouble(), 85.0);
    }
    {
        TemperatureRules r(false);
        // A reading just under the guard does not trip it.
        r.refresh(cpuAt(79.99));
        EXPECT_EQ(r.start(), TemperatureRules::Event::None);
    }
}

TEST(TemperatureRules, CpuRowChoice)
{
    {   // PECI CPU wins over CPU Core 1 from its first meeting on, even out of range.
        TemperatureRules r(false);
        // Once a PECI CPU row has been seen, it is the CPU row. When its reading of 120 is outside
        // the kept range, there is no current temperature, rather than a fallback to the core
        // reading.
        r.refresh({{"CPU Core 1", 50.0}, {"PECI CPU", 120.0}});
        EXPECT_TRUE(r.hasPeciCpu());
        EXPECT_FALSE(r.currentTemperature()) << "the PECI reading is out of range: the CPU temperature stands";
        r.refresh({{"CPU Core 1", 50.0}, {"PECI CPU", 61.234}});
        // The reading 61.234 is kept as 61.23, rounded to two decimals.
        EXPECT_DOUBLE_EQ(*r.currentTemperature(), 61.23);
        // A later refresh without a PECI CPU row does not fall back to CPU Core 1; the last CPU
        // temperature stays.
        r.refresh({{"CPU Core 1", 52.0}});
        EXPECT_DOUBLE_EQ(*r.currentTemperature(), 61.23);
    }
    {
        // With true, the rules take Tc0a as the CPU row instead of CPU Core 1.
        TemperatureRules r(true);
        r.refresh({{"CPU Core 1", 50.0}, {"Tc0a", 41.0}});
        EXPECT_DOUBLE_EQ(*r.currentTemperature(), 41.0);
    }
}

TEST(TemperatureRules, TimeoutLogsLastReadingAndNoStartMeansNoPass)
{
    TemperatureRules r(false);
    // Started before any reading, so the start waits for the first CPU row.
    r.start();
    r.refresh({{"Ambient", 30.0}});   // no CPU row at all
    EXPECT_EQ(r.check(), ItemVerdict::None);
    // No CPU reading was ever taken, so the timeout has neither temperature to log.
    r.timedOut();
    EXPECT_FALSE(r.testLog().contains("Start Temperature"));
    EXPECT_FALSE(r.testLog().contains("End Temperature"));
    r.refresh(cpuAt(47.5));
    // The timeout logs the latest CPU reading as the end temperature.
    r.timedOut();
    EXPECT_DOUBLE_EQ(r.testLog().value("End Temperature").toDouble(), 47.5);
}

// ------------------------------------------------------------ fans

namespace {
// Builds readings named Fan 1, Fan 2 and so on, with a minimum of 1200, a maximum of 6000 and a
// current speed at the given percentage of that span. That is 48 rpm per point, so 50 % gives 1200
// + 2400 = 3600.
QList<FanReading> fans(std::initializer_list<double> percentages)
{
    QList<FanReading> out;
    int i = 0;
    for (double p : percentages) out.append({QStringLiteral("Fan %1").arg(++i), 1200, 1200 + p * 48, 6000, p});
    return out;
}
}   // namespace

TEST(FanCheck, Target)
{
    const QVariantMap none;
    // Mac mini and iMac models get a target of 0 even with an override present. A MacBook Pro
    // takes the override's value, including 0, and gets 3.0 when there is no override.
    const QVariantMap five{{"1015", QVariantMap{{"SPEED_DIFFERENT_TARGET", 5}}}};
    const QVariantMap zero{{"1015", QVariantMap{{"SPEED_DIFFERENT_TARGET", 0}}}};
    EXPECT_EQ(FanCheck::targetFor("Macmini8,1", five), 0.0);
    EXPECT_EQ(FanCheck::targetFor("iMac19,1", five), 0.0);
    EXPECT_EQ(FanCheck::targetFor("MacBookPro16,1", five), 5.0);
    EXPECT_EQ(FanCheck::targetFor("MacBookPro16,1", zero), 0.0);
    EXPECT_EQ(FanCheck::targetFor("MacBookPro16,1", none), 3.0);
}

TEST(FanCheck, RiseRuleJudgesEveryFan)
{
    struct Case {
        QList<double> start, now;
        ItemVerdict v;
    };
    // Every fan must rise by more than the target of 3 points. 20 to 23 is not enough, and with
    // two or three fans a single slow fan holds back the pass.
    const Case cases[] = {
        {{20.0}, {23.0}, ItemVerdict::None},
        {{20.0}, {23.01}, ItemVerdict::Pass},
        {{20.0, 20.0}, {30.0, 22.0}, ItemVerdict::None},   // one fan rising by 10, the other by 2
        {{20.0, 20.0}, {30.0, 24.0}, ItemVerdict::Pass},
        {{10.0, 10.0, 10.0}, {20.0, 20.0, 20.0}, ItemVerdict::Pass},   // three fans can pass
        {{10.0, 10.0, 10.0}, {20.0, 20.0, 12.0}, ItemVerdict::None},
    };
    for (const Case &c : cases) {
        FanCheck f(3.0);
        f.appear();
        QList<FanReading> s, n;
        for (int i = 0; i < c.start.size(); ++i) {
            // The rise rule reads only the percentage, so the speeds are left at zero.
            s.append({QString::number(i), 0, 0, 0, c.start[i]});
            n.append({QString::number(i), 0, 0, 0, c.now[i]});
        }
        f.refresh(s);
        // The start speeds come from the refresh before start.
        ASSERT_EQ(f.start(), FanCheck::Event::None);
        f.refresh(n);
        // check receives the fan count, which here matches the number of readings.
        EXPECT_EQ(f.check(int(c.start.size())), c.v) << c.start.size() << " fans";
    }
}

TEST(FanCheck, ZeroTargetPassesAtTheTenthCheckWithEveryFanRunning)
{
    // With a target of 0 no rise is needed; the check passes once ten checks have seen every fan
    // running.
    FanCheck f(0.0);
    f.appear();
    f.refresh(fans({5.0, 5.0}));
    f.start();
    for (int i = 1; i <= 9; ++i) {
        // At the fourth check one fan reads 0, so that check does not count but does not reset the
        // count either. Nine checks therefore give eight running ones.
        f.refresh(i == 4 ? fans({5.0, 0.0}) : fans({5.0, 5.0}));   // a check at the minimum does not reset
        EXPECT_EQ(f.check(2), ItemVerdict::None) << i;
    }
    EXPECT_EQ(f.runningChecks(), 8);
    // The ninth running check still gives None, and the tenth passes.
    f.refresh(fans({5.0, 5.0}));
    EXPECT_EQ(f.check(2), ItemVerdict::None);
    f.refresh(fans({5.0, 5.0}));
    EXPECT_EQ(f.check(2), ItemVerdict::Pass);
}

TEST(FanCheck, FanCountReadLaterDoesNotMakeTheItemNotAvailable)
{
    FanCheck f(3.0);
    f.appear();
    f.start();   // before the first refresh
    // An unknown fan count gives None, not NotAvailable, so a count that is read later can still
    // lead to a pass.
    EXPECT_EQ(f.check(std::nullopt), ItemVerdict::None);
    // start was called before any reading, so this reading becomes the start speeds. 20 to 30 then
    // passes with a target of 3.
    f.refresh(fans({20.0}));   // start taken from this reading
    EXPECT_EQ(f.check(1), ItemVerdict::None);
    f.refresh(fans({30.0}));
    EXPECT_EQ(f.check(1), ItemVerdict::Pass);

    FanCheck none(3.0);
    none.appear();
    none.start();
    // A known count of zero fans makes the item not available.
    EXPECT_EQ(none.check(0), ItemVerdict::NotAvailable);
}

TEST(FanCheck, GuardEndsTheTest)
{
    {   // At the start: 50.0 trips and is logged as 8888.
        FanCheck f(0.0);
        f.appear();
        // Fan 1 at 50 trips the guard at start, and its start speed is logged as 8888 instead of
        // its reading.
        f.refresh(fans({50.0, 10.0}));
        EXPECT_EQ(f.start(), FanCheck::Event::GuardFired);
        EXPECT_FALSE(f.testing());
        EXPECT_EQ(f.testLog().value("StartSpeed1").toDouble(), 8888.0);
        // Twelve checks with both fans at 60 would pass a zero target without the guard; after the
        // guard, none does.
        for (int i = 0; i < 12; ++i) {
            f.refresh(fans({60.0, 60.0}));
            EXPECT_EQ(f.check(2), ItemVerdict::None) << "no pass after the guard";
        }
    }
    {   // Taken from a later reading: 49.99 passes the guard, 50 trips and keeps its value.
        FanCheck f(3.0);
        f.appear();
        f.start();
        // The guard trips at 50 and above. As the first reading after start, 49.99 does not fire
        // it and 50 does, and on this path the logged start speed keeps its reading of 50.
        EXPECT_EQ(f.refresh(fans({49.99})), FanCheck::Event::None);
        FanCheck g(3.0);
        g.appear();
        g.start();
        EXPECT_EQ(g.refresh(fans({50.0})), FanCheck::Event::GuardFired);
        EXPECT_EQ(g.testLog().value("StartSpeed1").toDouble(), 50.0);
    }
}

TEST(FanCheck, FirstRefreshAfterShowingLogsEveryFansSpeeds)
{
    FanCheck f(3.0);
    f.appear();
    // Each fan's minimum, current and maximum speeds are logged under its name from the first
    // refresh after appear. The second refresh's 4000 does not replace the logged 2500.
    f.refresh({{"Left side", 1200, 2500, 6000, 27.08}});
    f.refresh({{"Left side", 1200, 4000, 6000, 58.33}});
    const QVariantMap log = f.testLog();
    EXPECT_EQ(log.value("Left side Minimum Speed").toDouble(), 1200);
    EXPECT_EQ(log.value("Left side Current Speed").toDouble(), 2500) << "only the first refresh is logged";
    EXPECT_EQ(log.value("Left side Maximum Speed").toDouble(), 6000);
}

// ------------------------------------------------------------ battery

namespace {
// A fixed battery whose values reappear in the expected facts below; its 6802 of 8123 gives the
// charge level 84.
BatterySnapshot battery()
{
    BatterySnapshot b;
    b.serial = "D8660";
    b.model = "bq20z451";
    b.manufacturer = "SMP";
    b.manufactureDate = QDateTime(QDate(2019, 10, 12), QTime(0, 0));
    b.age = 400;
    b.cycleCount = 155;
    b.currentCapacity = 6802;
    b.maxCapacity = 8123;
    b.designedCapacity = 8790;
    b.temperature = 2991;
    b.voltage = 11974;
    b.amperage = -1053;
    b.health = 92.4;
    return b;
}
}   // namespace

TEST(BatteryHealth, Verdict)
{
    struct Case {
        double health;
        qint64 cycles;
        std::optional<qint64> max;
        ItemVerdict v;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A health of 60 or more passes and anything below fails, whatever the cycle count; 3000
    // cycles still pass. A NaN health, a maximum capacity of 0 or no maximum at all fails
    // regardless of health.
    const Case cases[] = {
        {60.0, 155, 8123, ItemVerdict::Pass},          {59.999, 155, 8123, ItemVerdict::Fail},
        {80.0, 3000, 8123, ItemVerdict::Pass},         {100.0, 1, 8123, ItemVerdict::Pass},
        {nan, 155, 8123, ItemVerdict::Fail},           {100.0, 155, 0, ItemVerdict::Fail},
        {100.0, 155, std::nullopt, ItemVerdict::Fail}, {0.0, 0, 0, ItemVerdict::Fail},
    };
    for (const Case &c : cases) {
        BatterySnapshot b = battery();
        b.health = c.health;
        b.cycleCount = c.cycles;
        b.maxCapacity = c.max;
        EXPECT_EQ(BatteryHealthRule::verdict(b), c.v) << c.health << " / max " << c.max.value_or(-1);
    }
}

TEST(BatteryHealth, ChargeLevelRoundsHalfAwayFromZeroAndNeedsAMaximum)
{
    // 495 of 1000 is 49.5 and rounds up to 50. 4949 of 10000 is 49.49 and rounds to 49. 6802 of
    // 8123 is about 83.74 and rounds to 84. There is no level without a nonzero maximum or without
    // a current capacity.
    EXPECT_EQ(BatteryFacts::chargeLevel(495, 1000), 50);
    EXPECT_EQ(BatteryFacts::chargeLevel(4949, 10000), 49);
    EXPECT_EQ(BatteryFacts::chargeLevel(6802, 8123), 84);
    EXPECT_EQ(BatteryFacts::chargeLevel(100, 0), std::nullopt);
    EXPECT_EQ(BatteryFacts::chargeLevel(std::nullopt, 8123), std::nullopt);
}

TEST(BatteryHealth, ElevenExtraFactsInWireOrder)
{
    const QVariantList e = BatteryFacts::extras(battery());
    QList<int> ids;
    QVariantList results;
    for (const QVariant &r : e) {
        ids << r.toMap().value("EXTRA_ID").toInt();
        results << r.toMap().value("RESULT");
    }
    // The facts come in a fixed order of IDs, each map holding EXTRA_ID and RESULT. The 84 under
    // ID 53 is the charge level, and the manufacture date is written as year/month/day
    // hours:minutes.
    EXPECT_EQ(ids, QList<int>({31, 32, 33, 34, 35, 36, 37, 38, 53, 84, 85}));
    EXPECT_EQ(results,
              QVariantList({155, 8790, 6802, 8123, 2991, 11974, -1053, "bq20z451", 84, "SMP", "2019/10/12 00:00"}));

    BatterySnapshot none = battery();
    // Unusable values are reported as -1: a cycle count of -1 stays -1, a missing designed
    // capacity becomes -1, and a zero maximum gives no charge level.
    none.maxCapacity = 0;
    none.designedCapacity.reset();
    none.cycleCount = -1;
    const QVariantList n = BatteryFacts::extras(none);
    EXPECT_EQ(n[0].toMap().value("RESULT").toInt(), -1);
    EXPECT_EQ(n[1].toMap().value("RESULT").toInt(), -1);
    EXPECT_EQ(n[8].toMap().value("RESULT").toInt(), -1) << "no level without a maximum";
}

TEST(BatteryHealth, TableRowsAndTheirFallbacks)
{
    BatterySnapshot b = battery();
    QList<BatteryFacts::Row> rows = BatteryFacts::tableRows(b, "Unknown");
    // There are nine rows, from the serial number first to the battery health last. Health is
    // printed with six decimals and a percent sign.
    ASSERT_EQ(rows.size(), 9);
    EXPECT_EQ(rows[0].titleKey, "Serial_Number");
    EXPECT_EQ(rows[8].titleKey, "Battery_Health");
    EXPECT_EQ(rows[8].value, "92.400000 %");
    EXPECT_EQ(rows[4].value, "400");
    b.age = 0;
    b.designedCapacity.reset();
    b.cycleCount = -1;
    rows = BatteryFacts::tableRows(b, "Unknown");
    EXPECT_EQ(rows[4].value, "Unkonwn");
    // A cycle count of -1 is shown as -1, not as the fallback.
    EXPECT_EQ(rows[5].value, "-1");
    // A missing designed capacity shows the fallback passed as the second argument, which the next
    // check confirms with a different fallback.
    EXPECT_EQ(rows[7].value, "Unknown");
    EXPECT_EQ(BatteryFacts::tableRows(b, "Unkonwn")[7].value, "Unkonwn");
}

TEST(BatteryDrain, Precondition)
{
    using P = BatteryDrainRules::Precondition;
    // The level must be above 80 for the load to start. Exactly 80.0 or an unknown level shows the
    // minimum level sheet, and external power shows the charging sheet even above 80.
    EXPECT_EQ(BatteryDrainRules::precondition(80.0, false), P::MinimumLevelSheet);
    EXPECT_EQ(BatteryDrainRules::precondition(80.1, false), P::StartLoad);
    EXPECT_EQ(BatteryDrainRules::precondition(80.1, true), P::ChargingSheet);
    EXPECT_EQ(BatteryDrainRules::precondition(std::nullopt, false), P::MinimumLevelSheet);
    // A level needs both a current capacity and a nonzero maximum.
    EXPECT_EQ(BatteryDrainRules::level(std::nullopt, 100), std::nullopt);
    EXPECT_EQ(BatteryDrainRules::level(50, 0), std::nullopt);
}

TEST(BatteryDrain, VerdictFromTheLoadsStart)
{
    // Builds a snapshot with the given current capacity and a maximum of 1000 unless another is
    // given.
    auto at = [](std::optional<qint64> cap, std::optional<qint64> max = 1000) {
        BatterySnapshot b = battery();
        b.currentCapacity = cap;
        b.maxCapacity = max;
        return b;
    };
    struct Case {
        qint64 start, end;
        std::optional<qint64> max;
        ItemVerdict v;
    };
    // The drop is measured against the maximum capacity and may be at most 10 %. 900 to 800 of
    // 1000 drops 100, exactly 10.0 %, and passes. 9000 to 7999 of 10000 drops 1001, which is 10.01
    // %, and fails. A rise passes, and a zero maximum gives no percentage and fails.
    const Case cases[] = {
        {900, 800, 1000, ItemVerdict::Pass},   // exactly 10.0 %
        {9000, 7999, 10000, ItemVerdict::Fail},   // 10.01 %
        {800, 850, 1000, ItemVerdict::Pass},   // charge gained under load
        {900, 800, 0, ItemVerdict::Fail},   // no number
    };
    const QDateTime t = QDateTime::currentDateTime();
    for (const Case &c : cases) {
        BatteryDrainRules r;
        r.begin();
        r.loadStarted();
        // Both samples share one time, so the verdict here depends only on the capacities.
        r.sample(at(c.start, c.max), t);
        r.sample(at(c.end, c.max), t);
        EXPECT_EQ(r.verdict(), c.v) << c.start << " -> " << c.end;
    }

    // Samples while a sheet holds the load back are kept, but the start is
    // taken when the load begins; a charge that rose meanwhile passes nothing.
    BatteryDrainRules r;
    r.begin();
    r.sample(at(700), t);
    r.sample(at(900), t);
    // Before the load starts, the verdict is MovedOn even though the charge rose from 700 to 900.
    EXPECT_EQ(r.verdict(), ItemVerdict::MovedOn);
    r.loadStarted();
    // The first sample after loadStarted, 900, becomes the start. Falling to 860 is a drop of 40
    // of 1000, or 4 %, so it passes, and all four samples are kept in order.
    r.sample(at(900), t);
    r.sample(at(860), t);
    EXPECT_EQ(r.startCapacity(), 900);
    EXPECT_EQ(r.verdict(), ItemVerdict::Pass);
    EXPECT_EQ(r.samples().size(), 4);
    EXPECT_EQ(r.samples()[0].toMap().value("Capacity").toInt(), 700);
}

// ------------------------------------------------------------ voltage and current

TEST(VoltageCurrent, RowsShowMissingValuesAsMissing)
{
    // Each key map holds an integer key and a description that becomes the row name; the lambda
    // below returns the value for each key.
    const QVariantList keys = {
        QVariantMap{{"intKey", 1}, {"keyDescription", "CPU Core 1"}},
        QVariantMap{{"intKey", 2}, {"keyDescription", "Raw"}},
        QVariantMap{{"intKey", 3}, {"keyDescription", "Gone"}},
        QVariantMap{{"intKey", 4}, {"keyDescription", "Flag"}},
    };
    const QList<SensorValueRow> rows = VoltageCurrentRows::rows(keys, [](quint32 k) -> QVariant {
        switch (k) {
        case 1: return 1.125;
        case 2: return QByteArray::fromHex("3f800000");
        case 4: return true;
        default: return QVariant();
        }
    });
    ASSERT_EQ(rows.size(), 4);
    // A double is shown as its number and raw bytes as spaced hex pairs in angle brackets. A
    // missing value gives a row with its name but no value, and true is shown as 1.
    EXPECT_EQ(rows[0].value, "1.125");
    EXPECT_EQ(rows[1].value, "<3f 80 00 00>");
    EXPECT_EQ(rows[2].name, "Gone");
    EXPECT_FALSE(rows[2].value.has_value());
    EXPECT_EQ(rows[3].value, "1");
}

// ------------------------------------------------------------ CPU usage

TEST(CpuUsage, FromTwoReadings)
{
    // The first two counters are busy ticks and the third is idle ticks; usage is the busy share
    // of all ticks between the two readings. From a to 150, 250, 800, busy rises by 100 and idle
    // by 100, which gives 50 %.
    const CpuLoadSample a{100, 200, 700};
    EXPECT_DOUBLE_EQ(*CpuUsageMeter::usage(a, CpuLoadSample{150, 250, 800}), 50.0);
    EXPECT_DOUBLE_EQ(*CpuUsageMeter::usage(a, CpuLoadSample{100, 200, 800}), 0.0);
    EXPECT_DOUBLE_EQ(*CpuUsageMeter::usage(a, CpuLoadSample{200, 300, 700}), 100.0);
    // Equal readings leave no ticks to divide by, so there is no usage. A failed first reading or
    // a counter going backwards also gives none.
    EXPECT_FALSE(CpuUsageMeter::usage(a, a)) << "no tick between the readings";
    EXPECT_FALSE(CpuUsageMeter::usage(std::nullopt, a)) << "a failed reading";
    EXPECT_FALSE(CpuUsageMeter::usage(a, CpuLoadSample{100, 200, 600})) << "counters going backwards";
}

TEST(CpuUsage, ProcStatAggregateLine)
{
    // Only the aggregate cpu line is read, and its columns in /proc/stat order are folded
    // together. User is user 100 + nice 5 = 105, system is system 50 + irq 3 + softirq 2 + steal 1
    // = 56, and idle is idle 800 + iowait 20 = 820.
    const auto s = ProcStatCpuTicks::parse("cpu  100 5 50 800 20 3 2 1 0 0\ncpu0 1 2 3 4\n");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->user, 105u);
    EXPECT_EQ(s->system, 56u);
    EXPECT_EQ(s->idle, 820u);
    // Four columns are enough. A per-core line alone, a non-numeric column or empty text gives no
    // sample.
    EXPECT_TRUE(ProcStatCpuTicks::parse("cpu 1 2 3 4"));
    EXPECT_FALSE(ProcStatCpuTicks::parse("cpu0 1 2 3 4\n"));
    EXPECT_FALSE(ProcStatCpuTicks::parse("cpu 1 2 x 4\n"));
    EXPECT_FALSE(ProcStatCpuTicks::parse(""));
    // The default source reads this host's /proc/stat, so the test needs a host that has one; a
    // missing file gives no sample.
    EXPECT_TRUE(ProcStatCpuTicks().sample()) << "this host's /proc/stat";
    EXPECT_FALSE(ProcStatCpuTicks("/nonexistent/stat").sample());
}

namespace {
// Hands out queued samples one per call, and nullopt once the queue is empty; the list is mutable
// because sample is const.
struct ScriptedTicks : CpuTicks {
    mutable QList<std::optional<CpuLoadSample>> next;
    std::optional<CpuLoadSample> sample() const override { return next.isEmpty() ? std::nullopt : next.takeFirst(); }
};
}   // namespace

TEST(CpuUsage, SampleReturnsAtOnceAndDeliversAfterTheSecond)
{
    ScriptedTicks ticks;
    // Holds two pairs of readings for two sample calls. 0,0,0 then 30,30,40 gives 60 busy of 100
    // ticks, which is 60 %; after that comes a failed reading followed by 1,1,1.
    ticks.next = {CpuLoadSample{0, 0, 0}, CpuLoadSample{30, 30, 40}, std::nullopt, CpuLoadSample{1, 1, 1}};
    Sim::platform().setCpuTicksForTesting(&ticks);
    QList<std::function<void()>> due;   // the manual clock
    int waited = 0;
    // Replaces the meter's delay with a recorder that keeps the delay and the callback, so the
    // test fires the callback itself instead of waiting a real second.
    CpuUsageMeter::setDelayForTesting([&](int ms, QObject *, std::function<void()> fn) {
        waited = ms;
        due.append(std::move(fn));
    });
    QObject context;
    QList<std::optional<double>> got;
    // sample takes the first reading, schedules the second for 1000 ms later and returns; the
    // callback runs only when the test calls the scheduled function.
    CpuUsageMeter::sample(&context, [&](std::optional<double> u) { got.append(u); });
    EXPECT_TRUE(got.isEmpty()) << "nothing is waited for on the calling thread";
    EXPECT_EQ(waited, 1000);
    ASSERT_EQ(due.size(), 1);
    due.takeFirst()();
    ASSERT_EQ(got.size(), 1);
    EXPECT_DOUBLE_EQ(*got[0], 60.0);

    CpuUsageMeter::sample(&context, [&](std::optional<double> u) { got.append(u); });
    due.takeFirst()();
    EXPECT_FALSE(got[1].has_value()) << "a failed first reading gives no usage";

    // Restores the real delay and tick source so that later tests are not affected.
    CpuUsageMeter::setDelayForTesting(nullptr);
    Sim::platform().setCpuTicksForTesting(nullptr);
}

// ------------------------------------------------------------ charts

TEST(SensorChart, WindowsAndAxes)
{
    // A new window holds 30 zeros, and each push drops the oldest value, so after pushing 1 to 31
    // it holds 2 to 31.
    RollingWindow w;
    EXPECT_EQ(w.values(), QList<double>(30, 0.0));
    for (int i = 1; i <= 31; ++i) w.push(i);
    EXPECT_EQ(w.values().size(), 30);
    EXPECT_EQ(w.values().first(), 2.0);
    EXPECT_EQ(w.values().last(), 31.0);

    // The x axis runs from 0 to 30, with one unit per window slot.
    SensorChart temp(SensorChart::cpuTemperature());
    EXPECT_EQ(temp.axisY()->min(), 20.0);
    EXPECT_EQ(temp.axisY()->max(), 120.0) << "a range is location and length";
    EXPECT_EQ(temp.axisX()->min(), 0.0);
    EXPECT_EQ(temp.axisX()->max(), 30.0);
    // Reloading plots window slot i at x = i with its value as y, so the last slot is (29, 31).
    temp.reload("CpuTemperature", w);
    const QList<QPointF> pts = temp.series("CpuTemperature")->points();
    ASSERT_EQ(pts.size(), 30);
    EXPECT_EQ(pts.last(), QPointF(29, 31));

    // The usage chart's y axis spans 0 to 100 percent.
    SensorChart usage(SensorChart::cpuUsage());
    EXPECT_EQ(usage.axisY()->min(), 0.0);
    EXPECT_EQ(usage.axisY()->max(), 100.0);
}
