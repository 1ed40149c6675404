// Battery facts from the power-source entry: shipped machines, the edge cases of
// the capacities, currents and dates, and which facts the first read fixes.
#include "support/SmcFixture.h"
#include "hardware/PFSystemKitBatteryReport.h"
#include "platform/sim/SimPlatform.h"

#include <QDate>
#include <gtest/gtest.h>
#include <cmath>

namespace {
// Fixture that loads the Intel Touch Bar MacBook Pro before each test. After each test it clears
// the simulated power source's overrides, so properties or failures one test sets do not carry
// into the next.
class BatteryTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(MachineProfile::load("macbookpro-intel-touchbar")); }
    void TearDown() override { Sim::powerSource().clearOverrides(); }
};
}   // namespace

TEST_F(BatteryTest, ShippedProfiles)
{
    // Each row gives the values a report built on that profile must show. Health is maxCapacity /
    // designCapacity * 100, about 92.4 for 8123 / 8790. Power is amperage * voltage / 1,000,000,
    // so -1053 and 11974 give about -12.61.
    const struct {
        const char *profile;
        bool present;
        const char *serial;
        QDate made;
        qint64 maxCapacity, designCapacity, cycles, amperage, voltage;
        double health, power;
        bool ac;
    } cases[] = {
        {"macbookpro-intel-touchbar", true, "XXXXXXXXXXXXXQ1GA", QDate(2019, 11, 12), 8123, 8790, 155, -1053, 11974,
         8123.0 / 8790.0 * 100.0, -1.053 * 11974 / 1000, false},
        {"macbookair-m1", true, "XXXXXXXXXXXXX0KAY", QDate(2020, 11, 22), 4213, 4382, 87, 0, 8539,
         4213.0 / 4382.0 * 100.0, 0.0, true},
        // Desktops: no power source, the starting values stay.
        {"imac-intel", false, "", QDate(), 0, 0, 0, 0, 0, 0.0, 0.0, false},
        {"macmini-intel", false, "", QDate(), 0, 0, 0, 0, 0, 0.0, 0.0, false},
    };
    // Each case loads its own profile over the one SetUp loaded, and SCOPED_TRACE names the
    // profile in any failure.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.profile);
        ASSERT_TRUE(MachineProfile::load(c.profile));
        const auto b = PFSystemKitBatteryReport::initWithMasterPort(0);
        ASSERT_TRUE(b);
        // For desktops the read reports no battery, and every fact keeps its starting value.
        EXPECT_EQ(b->batteryDetailsWithError(), c.present);
        EXPECT_EQ(b->isPresent(), c.present);
        EXPECT_EQ(b->serial(), QString::fromLatin1(c.serial));
        // value_or(-1) tells an empty optional from zero. On desktops both capacities hold 0
        // rather than being empty, since an empty one would give -1.
        EXPECT_EQ(b->maxCapacity().value_or(-1), c.maxCapacity);
        EXPECT_EQ(b->designedCapacity().value_or(-1), c.designCapacity);
        EXPECT_EQ(b->cycleCount(), c.cycles);
        EXPECT_EQ(b->amperage(), c.amperage);
        EXPECT_EQ(b->voltage(), c.voltage);
        EXPECT_DOUBLE_EQ(b->health(), c.health);
        EXPECT_NEAR(b->power(), c.power, 1e-9);
        EXPECT_EQ(b->isACConnected(), c.ac);
        if (c.present) {
            EXPECT_EQ(b->manufactureDate().date(), c.made);
            // Age is counted in days up to today, so it is compared against the current date
            // rather than a fixed number.
            EXPECT_EQ(b->age(), c.made.daysTo(QDate::currentDate()));
            EXPECT_EQ(b->model(), c.profile == QByteArray("macbookair-m1") ? "bq40z651" : "bq20z451");
            EXPECT_EQ(b->manufacturer(), "SMP");
            EXPECT_EQ(b->designedCycleCount(), 1000);
        } else {
            // A machine without a battery gives -1, an empty model and age 0. A battery whose keys
            // are missing gives "Unknown" instead, as the next test shows.
            EXPECT_EQ(b->designedCycleCount(), -1);
            EXPECT_TRUE(b->model().isEmpty());
            EXPECT_EQ(b->age(), 0);
        }
    }
}

TEST_F(BatteryTest, PropertyEdgeCases)
{
    // Sets the properties and builds a fresh report for each call, returning only its health.
    const auto health = [](const QVariantMap &p) {
        Sim::powerSource().setPropertiesForTesting(p);
        return PFSystemKitBatteryReport::initWithMasterPort(0)->health();
    };
    // 4800 / 5000 * 100 = 96.
    EXPECT_DOUBLE_EQ(health({{"MaxCapacity", 4800}, {"DesignCapacity", 5000}}), 96.0);
    // 5200 / 5000 would be 104; health is capped at 100.
    EXPECT_DOUBLE_EQ(health({{"MaxCapacity", 5200}, {"DesignCapacity", 5000}}), 100.0);
    // With a design capacity of 0 and a positive maximum, health is 100 rather than a division by
    // zero.
    EXPECT_DOUBLE_EQ(health({{"MaxCapacity", 3000}, {"DesignCapacity", 0}}), 100.0);
    EXPECT_DOUBLE_EQ(health({{"MaxCapacity", 0}, {"DesignCapacity", 5000}}), 0.0);
    // AppleRawMaxCapacity is used in place of MaxCapacity: 4000 / 5000 gives 80, where MaxCapacity
    // would give 2.
    EXPECT_DOUBLE_EQ(health({{"AppleRawMaxCapacity", 4000}, {"MaxCapacity", 100}, {"DesignCapacity", 5000}}), 80.0);
    // Nothing to divide: no number, and the report says so.
    for (const QVariantMap &p : {QVariantMap{{"MaxCapacity", 0}, {"DesignCapacity", 0}}, QVariantMap{}}) {
        Sim::powerSource().setPropertiesForTesting(p);
        const auto b = PFSystemKitBatteryReport::initWithMasterPort(0);
        EXPECT_TRUE(std::isnan(b->health()));
        EXPECT_FALSE(b->hasHealth());
    }

    // With only current and voltage given, power is -1500 * 12000 / 1,000,000 = -18.
    Sim::powerSource().setPropertiesForTesting(QVariantMap{{"Amperage", -1500}, {"Voltage", 12000}});
    auto b = PFSystemKitBatteryReport::initWithMasterPort(0);
    EXPECT_DOUBLE_EQ(b->power(), -18.0);
    // A missing cycle count reads as -1, and missing names read as "Unknown". A missing current
    // capacity is an empty optional.
    EXPECT_EQ(b->cycleCount(), -1);
    EXPECT_EQ(b->serial(), "Unknown");
    EXPECT_EQ(b->model(), "Unknown");
    EXPECT_EQ(b->manufacturer(), "Unknown");
    EXPECT_FALSE(b->currentCapacity().has_value());

    // The registry's unsigned form of a negative current.
    Sim::powerSource().setPropertiesForTesting(
        QVariantMap{{"Amperage", QVariant::fromValue(quint64(18446744073709550563ULL))},
                    {"BatterySerialNumber", ""},
                    {"Serial", "S1"}});
    // 18446744073709550563 is 2^64 - 1053, which is read back as -1053.
    b = PFSystemKitBatteryReport::initWithMasterPort(0);
    EXPECT_EQ(b->amperage(), -1053);
    // With no Voltage key, voltage is 0, so power is 0 whatever the current.
    EXPECT_EQ(b->voltage(), 0);
    EXPECT_DOUBLE_EQ(b->power(), 0.0);
    // An empty BatterySerialNumber falls back to the Serial key.
    EXPECT_EQ(b->serial(), "S1");

    // Numbers no 64-bit integer holds read as missing.
    Sim::powerSource().setPropertiesForTesting(
        QVariantMap{{"Amperage", -1e30}, {"Voltage", 1e30}, {"CycleCount", 4e19}});
    // 4e19 and ±1e30 exceed the 64-bit range and read like missing keys: 0 for current and
    // voltage, -1 for cycles.
    b = PFSystemKitBatteryReport::initWithMasterPort(0);
    EXPECT_EQ(b->amperage(), 0);
    EXPECT_EQ(b->voltage(), 0);
    EXPECT_EQ(b->cycleCount(), -1);
}

TEST_F(BatteryTest, FirstReadFixesIdentityLaterReadsFollowTheState)
{
    // No properties at all make the first read fail, leaving the serial empty.
    Sim::powerSource().setPropertiesForTesting(std::nullopt);
    const auto b = PFSystemKitBatteryReport::initWithMasterPort(0);
    ASSERT_TRUE(b);
    EXPECT_FALSE(b->batteryDetailsWithError());
    EXPECT_TRUE(b->serial().isEmpty());

    Sim::powerSource().setPropertiesForTesting(QVariantMap{{"ManufactureDate", 0x4A8F},
                                                           {"BatterySerialNumber", "A1"},
                                                           {"CycleCount", 10},
                                                           {"MaxCapacity", 4000},
                                                           {"DesignCapacity", 5000}});
    // The first successful read, here the first update after a failed construction, fixes the
    // manufacture date and serial.
    b->update();
    EXPECT_EQ(b->manufactureDate(), QDate(2017, 4, 15).startOfDay());
    EXPECT_EQ(b->age(), QDate(2017, 4, 15).daysTo(QDate::currentDate()));
    EXPECT_EQ(b->serial(), "A1");

    Sim::powerSource().setPropertiesForTesting(QVariantMap{{"ManufactureDate", 0x4A8E},
                                                           {"BatterySerialNumber", "B2"},
                                                           {"CycleCount", 11},
                                                           {"MaxCapacity", 4500},
                                                           {"DesignCapacity", 5000}});
    // A later read with another date and serial keeps the first ones. The cycle count and health
    // follow it: 4500 / 5000 gives 90.
    b->update();
    EXPECT_EQ(b->manufactureDate(), QDate(2017, 4, 15).startOfDay());
    EXPECT_EQ(b->serial(), "A1");
    EXPECT_EQ(b->cycleCount(), 11);
    EXPECT_DOUBLE_EQ(b->health(), 90.0);

    // A failed read keeps the earlier facts.
    Sim::powerSource().setReadFailure(true);
    // batteryDetailsWithError performs a read itself. When it fails, the cycle count still reports
    // 11 from the previous update.
    EXPECT_FALSE(b->batteryDetailsWithError());
    EXPECT_EQ(b->cycleCount(), 11);
}

TEST_F(BatteryTest, PackedDateWithoutADayFallsBackToTheReadTime)
{
    // A packed date of 0 has no day, so the report uses the time of the read. This makes the age 0
    // and the date within a few seconds of now.
    Sim::powerSource().setPropertiesForTesting(QVariantMap{{"ManufactureDate", 0}});
    const auto b = PFSystemKitBatteryReport::initWithMasterPort(0);
    EXPECT_EQ(b->age(), 0);
    EXPECT_LE(qAbs(b->manufactureDate().secsTo(QDateTime::currentDateTime())), 5);
}

TEST_F(BatteryTest, NoMainPortNoReport)
{
    Sim::powerSource().setMainPortFailure(true);
    // When the main port cannot be opened there is no report, which is why the tests above assert
    // that the pointer is non-null.
    EXPECT_EQ(PFSystemKitBatteryReport::initWithMasterPort(0), nullptr);
}

// Under a manual clock reset to its start, the profile's timeline changes the momentary values.
// After 121 seconds and an update, the capacity drops from 6802 to 6750. The test uses only EXPECT
// checks, so the clock always returns to automatic.
TEST_F(BatteryTest, TimelineChangesTheMomentaryState)
{
    SimClock::setManual(true);
    SimClock::reset();
    const auto b = PFSystemKitBatteryReport::initWithMasterPort(0);
    EXPECT_EQ(b->currentCapacity().value_or(0), 6802);
    SimClock::advance(121);
    b->update();
    EXPECT_EQ(b->currentCapacity().value_or(0), 6750);
    EXPECT_EQ(b->voltage(), 11941);
    SimClock::setManual(false);
}
