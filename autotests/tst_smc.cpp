// SMC access: key tables, the catalogue, both decoding paths, the fan summary,
// load behaviour of the emulated SMC and the shipped profiles.
#include "support/SmcFixture.h"
#include "core/app/LaunchInventory.h"
#include "core/base/AppDelegate.h"
#include "core/base/NotificationCenter.h"
#include "core/base/ZevLogSender.h"
#include "hardware/SMCInterface.h"
#include "hardware/SMCSensors.h"
#include "hardware/SmcKeyDescriptions.h"
#include "platform/sim/SmcLoad.h"
#include "platform/sim/SimPlatform.h"
#include "CorvanePaths.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <cmath>

namespace {

// Counts how many times the notification `name` is posted while `fn` runs. Any post with another
// name adds nothing, because `posted == name` adds 0 or 1 to the counter.
int countPosts(const QString &name, const std::function<void()> &fn)
{
    int n = 0;
    auto c = QObject::connect(&NotificationCenter::defaultCenter(), &NotificationCenter::posted,
                              [&](const QString &posted, const QVariantMap &) { n += posted == name; });
    fn();
    // The lambda holds a reference to the local counter, so it must be disconnected before
    // returning. Otherwise a later post would write into a dead stack frame.
    QObject::disconnect(c);
    return n;
}

// Reads one field of one fan from the delegate's fan summary. An unknown fan or field gives an
// empty QVariant, and that converts to 0.0, so a missing value reads as zero instead of failing.
float fanValue(const QString &fan, const char *field)
{
    return AppDelegate::shared().FanDict.value(fan).toMap().value(QString::fromLatin1(field)).toFloat();
}

// Each test starts from an empty delegate, a fresh fan-count state and an idle load model. Each
// test must also leave the emulated SMC without per-test changes and with no reader connection
// still open.
class SmcTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppDelegate::shared().resetForTesting();
        // The fan count from the first update outlives later updates (see FanSummary), so it has
        // to be reset here. Otherwise the "FanCountReady is posted once" checks would see zero
        // posts.
        SMCResetFanCountForTesting();
        SmcLoad::reset();
    }
    void TearDown() override
    {
        // Clears what a test changed on the emulated SMC, so that a failure set here cannot leak
        // into the next test. The count check below catches an open without its close, such as a
        // missing SMCCloseSharedConnection.
        Sim::smc().clearOverrides();
        EXPECT_EQ(Sim::smc().openConnectionCount(), 0) << "a reader left its connection open";
    }
};

}   // namespace

TEST(SmcKeyDescriptionsTest, TablesHoldTheListedKeysAndNames)
{
    const SmcKeyDescriptions d;
    EXPECT_EQ(d.smcTempKeys.size(), 178);
    EXPECT_EQ(d.smcVoltageKeys.size(), 29);
    EXPECT_EQ(d.smcCurrentKeys.size(), 17);
    EXPECT_EQ(d.smcPowerKeys.size(), 32);
    // Hmm
    EXPECT_EQ(d.smcKeyHumanReadableNames.size(), 173);   // 172 names and the empty entry
    EXPECT_EQ(d.smcKeyHumanReadableNames.value("Tp0P"), "Power Supply 1");
    EXPECT_FALSE(d.smcKeyHumanReadableNames.contains("Tc0a"));
    EXPECT_TRUE(d.smcKeyHumanReadableNames.contains(QString()));
    EXPECT_EQ(d.smcKeyHumanReadableNames.value(QString()), QString());
    EXPECT_EQ(d.smcKeyHumanReadableNames.value("VBAT"), "Battery");
    EXPECT_EQ(d.smcKeyHumanReadableNames.value("IPBR"), "Charger BMON");
    EXPECT_EQ(d.smcKeyHumanReadableNames.value("PSTR"), "System Total");

    // Of the 178 temperature keys, 93 have no readable name, which leaves 85 that do.
    int unnamed = 0;
    for (const QString &k : d.smcTempKeys) unnamed += !d.smcKeyHumanReadableNames.contains(k);
    EXPECT_EQ(unnamed, 93);
    // These keys have readable names but are not temperature keys, so the names table is wider
    // than the temperature set.
    for (const char *k : {"TH0A", "TH0B", "TH0C", "TH0V", "TC0C", "TCFC", "Ts1S", "THSP", "TBXT"}) {
        EXPECT_FALSE(d.smcTempKeys.contains(k)) << k;
        EXPECT_TRUE(d.smcKeyHumanReadableNames.contains(k)) << k;
    }
    // Every voltage, current and power key must have a name, unlike the temperature keys counted
    // above.
    for (const QSet<QString> *s : {&d.smcVoltageKeys, &d.smcCurrentKeys, &d.smcPowerKeys})
        for (const QString &k : *s) EXPECT_TRUE(d.smcKeyHumanReadableNames.contains(k)) << qPrintable(k);
}

TEST(SmcSensorsTest, PatternMatching)
{
    // In these cases `?` matches one hex digit of either case and yields its value: 1, 10 for A,
    // 15 for f. A non-hex letter, a key that is too short, or a difference in letter case gives
    // -1. An exact match with no wildcard gives 256.
    const struct {
        const char *key, *pattern;
        int expected;
    } cases[] = {
        {"TC1C", "TC?C", 1},   {"TCAC", "TC?C", 10}, {"TCfC", "TC?C", 15},  {"TCGC", "TC?C", -1},
        {"TCGC", "TCGC", 256}, {"TC1", "TC?C", -1},  {"FS! ", "FS! ", 256}, {"tc1c", "TC?C", -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SMCSensors::c4StringMatchesPattern(c.key, c.pattern), c.expected) << c.key << " " << c.pattern;
    // The four characters are packed big-endian. For "TC0P" that is 0x54,0x43,0x30,0x50, so
    // 0x54433050 = 1413689424. dictKeyFromInt turns the number back into the same string.
    EXPECT_EQ(SMCSensors::keyFromString("TC0P"), 1413689424u);
    EXPECT_EQ(SMCSensors::dictKeyFromInt(1413689424u), "TC0P");
}

TEST_F(SmcTest, CatalogueDescribesGroupsAndSkipsAFailedIndex)
{
    FixtureProfile machine({{"smc", smcSection({
                                        smcKey("F1Ac", "fpe2", "1F40"),
                                        smcKey("F1Mx", "fpe2", "5DC0"),
                                        smcKey("FNum", "ui8 ", "02"),
                                        smcKey("FS! ", "ui16", "0002"),
                                        smcKey("TA0P", "sp78", "1E00"),
                                        smcKey("TC0C", "sp78", "2800"),
                                        smcKey("TC0D", "sp78", "2900"),
                                        smcKey("TC1C", "sp78", "2A00"),
                                        smcKey("TE0P", "sp78", "2000"),
                                        smcKey("Tp0a", "sp78", "2000"),
                                    })}});
    ASSERT_TRUE(machine.ok()) << qPrintable(machine.error());
    // The failure is set before SMCSensors is built, so its walk over the key index meets it. The
    // checks below show that the failed entry adds nothing under any name.
    Sim::smc().setIndexFailure(9, true);   // TE0P

    const SMCSensors s;
    ASSERT_TRUE(s.hasSmc());
    const auto d = s.keyDescriptions();
    // TC0C gets the numbered form "#0" here because TC1C is present too. Compare the next test,
    // where TC0C alone keeps the plain "CPU Core".
    EXPECT_EQ(d.value("TC0C"), "CPU Core #0");
    EXPECT_EQ(d.value("TC1C"), "CPU Core #1");
    EXPECT_EQ(d.value("TC0D"), "CPU Die");
    EXPECT_EQ(d.value("TA0P"), "Ambient");
    EXPECT_EQ(d.value("F1Mx"), "Fan Maximum Speed");
    EXPECT_EQ(d.value("FS! "), "Fan Forced Speed");
    // A key with no readable name falls back to the key itself, and it is listed among the unknown
    // temperature keys.
    EXPECT_EQ(s.humanReadableNameForKey("Tp0a"), "Tp0a");
    EXPECT_TRUE(s.unknownTemperatureKeys().contains("Tp0a"));
    EXPECT_TRUE(s.knownTemperatureKeys().contains("TC0D"));
    // Only F1Ac and F1Mx are grouped under fan "1". FNum and "FS! " are described but do not form
    // a fan entry.
    EXPECT_EQ(s.fanDescriptions().value("1"), QStringList({"F1Ac", "F1Mx"}));
    EXPECT_EQ(s.fanDescriptions().size(), 1);

    // The failed index names no key: neither a NUL key nor the key behind it.
    const QString nulKey = SMCSensors::dictKeyFromInt(0);
    const QVariantMap all = s.allValues();
    EXPECT_FALSE(all.contains(nulKey));
    EXPECT_FALSE(all.contains("TE0P"));
    EXPECT_FALSE(d.contains(nulKey));
    EXPECT_FALSE(s.unknownTemperatureKeys().contains(nulKey));
    EXPECT_EQ(all.size(), 10);   // "#KEY" and nine of the ten keys
    // For sp78, 0x2A00 is the signed 8.8 fixed-point value 42 + 0/256 = 42.0.
    EXPECT_FLOAT_EQ(all.value("TC1C").toFloat(), 42.0f);

    const QVariantMap fans = s.fanValues();
    EXPECT_EQ(fans.value("Fan #1").toMap().value("Forced").toBool(), true);   // bit 1 of FS!
    // For fpe2, 0x1F40 = 8000, and 8000 with its two fraction bits dropped is 8000 / 4 = 2000.
    EXPECT_FLOAT_EQ(fans.value("Fan #1").toMap().value("F1Ac").toFloat(), 2000.0f);
}

TEST_F(SmcTest, OneZeroKeyWithoutItsOnesTwinKeepsThePlainDescription)
{
    FixtureProfile machine({{"smc", smcSection({smcKey("TC0C", "sp78", "2800")})}});
    ASSERT_TRUE(machine.ok());
    EXPECT_EQ(SMCSensors().humanReadableNameForKey("TC0C"), "CPU Core");
}

TEST_F(SmcTest, DecodingOnBothPaths)
{
    FixtureProfile machine({{"smc", smcSection({})}});
    ASSERT_TRUE(machine.ok());
    const float fltTemp = 41.6f, fltFan = 1849.88f;
    // The raw float bytes are copied in host byte order, exactly as they sit in memory.
    const QByteArray fltTempBytes(reinterpret_cast<const char *>(&fltTemp), 4);
    const QByteArray fltFanBytes(reinterpret_cast<const char *>(&fltFan), 4);

    // type, bytes, per-request value, plain-path temperature (NaN: not checked)
    const struct {
        const char *type;
        QByteArray bytes;
        QVariant value;
        double plainTemperature;
    } cases[] = {
        {"sp78", QByteArray::fromHex("2880"), 40.5f, 40.5},
        {"sp78", QByteArray::fromHex("FF00"), -1.0f, -1.0},   // negative stays negative
        {"sp78", QByteArray::fromHex("F380"), -12.5f, -12.5},
        {"sp78", QByteArray::fromHex("8200"), -126, -126.0},
        {"sp78", QByteArray::fromHex("7FE7"), 127.9f, 127.90234375},
        {"flt ", fltTempBytes, 41.6f, 42.0},
        {"fpe2", QByteArray::fromHex("1F41"), 2000.0f, 0.0},
        {"si16", QByteArray::fromHex("FFFE"), -2, 0.0},
        {"si8 ", QByteArray::fromHex("FF"), -1, 0.0},
        {"ui16", QByteArray::fromHex("0102"), 258u, 0.0},
        {"ui32", QByteArray::fromHex("0102030405"), 0x02030405u, 0.0},
        {"flag", QByteArray::fromHex("02"), true, 0.0},
        {"flag", QByteArray::fromHex("0102"), QVariant(QByteArray::fromHex("0102")), 0.0},
        {"ioft", QByteArray::fromHex("99191D0000000000"), 1907097.0 / 65536.0, 0.0},
        {"ch8*", QByteArray("abc"), QVariant(QByteArray("abc")), 0.0},
    };
    const auto smc = SMCInterface::create();
    ASSERT_TRUE(smc);
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.bytes.toHex().toStdString());
        Sim::smc().setKey("TZ0P", c.type, c.bytes);
        // The error is preset to a non-success value, so a read that never sets it cannot pass the
        // success check.
        SmcReturn error = 1;
        const QVariant v = smc->readValue(smcFourCC("TZ0P"), &error);
        EXPECT_EQ(error, SmcReturnSuccess);
        // The type is checked on its own because QVariant equality can compare numbers across
        // types. For example, int -2 and float -2 would compare equal.
        EXPECT_EQ(v.typeId(), c.value.typeId());
        EXPECT_EQ(v, c.value);
        EXPECT_DOUBLE_EQ(SMCReadTemperatureOfKey("TZ0P"), c.plainTemperature);
    }

    // The fan path keeps the fpe2 fraction (0x1F41 = 8001 / 4 = 2000.25), whereas the per-request
    // path gives 2000. It rounds flt 1849.88 to 1850 and answers -1 for an unhandled type such as
    // ui16, which it also logs.
    const struct {
        const char *type;
        QByteArray bytes;
        float rpm;
    } fans[] = {
        {"fpe2", QByteArray::fromHex("1F41"), 2000.25f},
        {"flt ", fltFanBytes, 1850.0f},
        {"ui16", QByteArray::fromHex("0102"), -1.0f},
    };
    // The shared connection is opened around the fan reads and closed afterwards, so TearDown
    // finds no connection left open.
    SMCOpenSharedConnection();
    for (const auto &f : fans) {
        Sim::smc().setKey("F0Ac", f.type, f.bytes);
        EXPECT_FLOAT_EQ(SMCGetFanRPM("F0Ac"), f.rpm) << f.type;
    }
    SMCCloseSharedConnection();
    EXPECT_TRUE(ZevLogSender::sharedInstance().queuedLines().join('\n').contains("SMCGetFanRPM New DataType: ui16"));
}

TEST_F(SmcTest, ReadErrors)
{
    FixtureProfile machine({{"smc", smcSection({smcKey("TC0P", "sp78", "2880")})}});
    ASSERT_TRUE(machine.ok());
    const auto smc = SMCInterface::create();
    ASSERT_TRUE(smc);
    SmcReturn error = 0;

    // The request count proves that key 0 is rejected locally. The unknown key and the unreadable
    // key below do reach the SMC and map to different errors.
    const int before = Sim::smc().requestCount();
    EXPECT_FALSE(smc->readValue(0, &error).isValid());
    EXPECT_EQ(error, SmcReturnNotPermitted);
    EXPECT_EQ(Sim::smc().requestCount(), before) << "key 0 must not reach the SMC";

    EXPECT_FALSE(smc->readValue(smcFourCC("TQ9Q"), &error).isValid());
    EXPECT_EQ(error, SmcReturnNotFound);

    Sim::smc().setReadResult("TC0P", SmcResultNotReadable);
    EXPECT_FALSE(smc->readValue(smcFourCC("TC0P"), &error).isValid());
    EXPECT_EQ(error, SmcReturnIOError);
    QVariantMap out;
    // When a read fails, readSMCValues reports false and puts nothing into the output map.
    EXPECT_FALSE(SMCSensors().readSMCValues({"TC0P"}, out));
    EXPECT_TRUE(out.isEmpty());

    // A key the SMC lacks reads as empty on the plain path.
    EXPECT_EQ(SMCReadTemperatureOfKey("TQ9Q"), 0.0);
}

TEST_F(SmcTest, MachineWithoutSmc)
{
    // A profile with no "smc" section means no SMC. Creation then gives null, and every reader
    // returns empty or zero instead of failing.
    FixtureProfile machine({});
    ASSERT_TRUE(machine.ok());
    EXPECT_EQ(SMCInterface::create(), nullptr);
    const SMCSensors s;
    EXPECT_FALSE(s.hasSmc());
    EXPECT_TRUE(s.allValues().isEmpty());
    EXPECT_TRUE(s.keyDescriptions().isEmpty());
    EXPECT_EQ(SMCReadTemperatureOfKey("TC0P"), 0.0);
    EXPECT_TRUE(SMCReadAllTemperatures().isEmpty());
    SMCUpdateFanInfo();
    EXPECT_EQ(AppDelegate::shared().FanCount, 0);
    EXPECT_TRUE(AppDelegate::shared().FanDict.isEmpty());
}

TEST_F(SmcTest, FanSummary)
{
    // The fan ID record is 4 header bytes followed by the name, NUL-padded to 16 bytes. This is
    // what names fan 0 "Left side" instead of "Fan #0".
    QByteArray id = QByteArray::fromHex("00001000") + "Left side";
    id = id.leftJustified(16, '\0');
    const float same = 1000.0f, above = 1200.0f;
    FixtureProfile machine(
        {{"smc", smcSection({
                     smcKey("F0Ac", "fpe2", "1F40"),
                     smcKey("F0ID", "{fds", id.toHex().constData()),
                     smcKey("F0Mn", "fpe2", "12C0"),
                     smcKey("F0Mx", "fpe2", "5DC0"),
                     smcKey("F1Ac", "fpe2", "0FA0"),
                     smcKey("F1Mn", "fpe2", "12C0"),
                     smcKey("F1Mx", "fpe2", "5DC0"),
                     smcKey("F2Ac", "flt ", QByteArray(reinterpret_cast<const char *>(&same), 4).toHex().constData()),
                     smcKey("F2Mn", "flt ", QByteArray(reinterpret_cast<const char *>(&same), 4).toHex().constData()),
                     smcKey("F2Mx", "flt ", QByteArray(reinterpret_cast<const char *>(&same), 4).toHex().constData()),
                     smcKey("F3Ac", "fpe2", "1F40"),
                     smcKey("F3Mx", "fpe2", "5DC0"),   // no minimum: not stored
                     smcKey("FNum", "ui8 ", "04"),
                 })}});
    ASSERT_TRUE(machine.ok());

    // Fan 0: Ac 0x1F40 = 2000, Mn 0x12C0 = 1200, Mx 0x5DC0 = 6000, so (2000 - 1200) / (6000 -
    // 1200) = 16.67%. FNum gives a count of 4, yet F3 has no minimum and stays out of the map. The
    // map keys come out in sorted order.
    EXPECT_EQ(countPosts("FanCountReady", [] { SMCUpdateFanInfo(); }), 1);
    const AppDelegate &app = AppDelegate::shared();
    EXPECT_EQ(app.FanCount, 4);
    EXPECT_EQ(app.FanDict.keys(), QStringList({"Fan #1", "Fan #2", "Left side"}));
    EXPECT_FLOAT_EQ(fanValue("Left side", "speed percentage"), 16.666666f);
    EXPECT_EQ(app.FanDict.value("Left side").toMap().value("current speed").typeId(), QMetaType::Float);
    EXPECT_FLOAT_EQ(fanValue("Left side", "minimum speed"), 1200.0f);
    EXPECT_FLOAT_EQ(fanValue("Left side", "maximum speed"), 6000.0f);
    EXPECT_FLOAT_EQ(fanValue("Fan #1", "speed percentage"), 0.0f);   // below the minimum
    // Minimum equal to maximum: a finite percentage, no division by zero.
    EXPECT_FLOAT_EQ(fanValue("Fan #2", "speed percentage"), 0.0f);
    // Raising fan 2 above its equal minimum and maximum gives 100%, still finite. Changing FNum to
    // 5 neither changes the stored count nor posts again.
    Sim::smc().setKey("F2Ac", "flt ", QByteArray(reinterpret_cast<const char *>(&above), 4));
    Sim::smc().setKey("FNum", "ui8 ", QByteArray::fromHex("05"));
    EXPECT_EQ(countPosts("FanCountReady", [] { SMCUpdateFanInfo(); }), 0);
    EXPECT_EQ(app.FanCount, 4) << "the count of the first update stays";
    EXPECT_FLOAT_EQ(fanValue("Fan #2", "speed percentage"), 100.0f);
    EXPECT_TRUE(std::isfinite(fanValue("Fan #2", "speed percentage")));
    EXPECT_TRUE(ZevLogSender::sharedInstance().queuedLines().join('\n').contains("SMCGetFanRPM Failed: F3Mn"));
}

TEST_F(SmcTest, NoFansAnnouncesZeroOnce)
{
    FixtureProfile machine({{"smc", smcSection({smcKey("TC0P", "sp78", "2880")})}});
    ASSERT_TRUE(machine.ok());
    // Even with no fans, the zero count is announced once, and a second update stays silent.
    EXPECT_EQ(countPosts("FanCountReady",
                         [] {
                             SMCUpdateFanInfo();
                             SMCUpdateFanInfo();
                         }),
              1);
    EXPECT_EQ(AppDelegate::shared().FanCount, 0);
    EXPECT_TRUE(AppDelegate::shared().FanDict.isEmpty());
}

TEST_F(SmcTest, FailedFirstFanCountReadIsCorrectedByALaterRead)
{
    FixtureProfile machine({{"smc", smcSection({smcKey("F0Ac", "fpe2", "1F40"), smcKey("F0Mn", "fpe2", "12C0"),
                                                smcKey("F0Mx", "fpe2", "5DC0"), smcKey("FNum", "ui8 ", "01")})}});
    ASSERT_TRUE(machine.ok());
    // A failed open makes the first update announce 0. A later successful read is not locked out
    // by that zero: it announces again with the real count of 1, and only then does the
    // announcement stop.
    Sim::smc().setOpenFailure(SmcReturnError);
    EXPECT_EQ(countPosts("FanCountReady", [] { SMCUpdateFanInfo(); }), 1);
    EXPECT_EQ(AppDelegate::shared().FanCount, 0);

    Sim::smc().setOpenFailure(0);
    EXPECT_EQ(countPosts("FanCountReady", [] { SMCUpdateFanInfo(); }), 1);
    EXPECT_EQ(AppDelegate::shared().FanCount, 1);
    EXPECT_EQ(AppDelegate::shared().FanDict.size(), 1);
    EXPECT_EQ(countPosts("FanCountReady", [] { SMCUpdateFanInfo(); }), 0);
}

TEST_F(SmcTest, ReadAllTemperaturesKeepsPositiveValuesUnderReadableNames)
{
    const float m1 = 45.3f;
    FixtureProfile machine(
        {{"smc", smcSection({
                     smcKey("TC0P", "sp78", "2880"), smcKey("TCXC", "sp78", "0000"), smcKey("TCXc", "sp78", "FF00"),
                     smcKey("Tc0a", "flt ", QByteArray(reinterpret_cast<const char *>(&m1), 4).toHex().constData()),
                     smcKey("TH0A", "sp78", "3000"),   // named, but not in the temperature set
                 })}});
    ASSERT_TRUE(machine.ok());
    // TC0P is kept under its name "CPU 1 Proximity". TCXC (0) and TCXc (-1) are dropped because
    // they are not positive. Tc0a 45.3 is rounded to 45 and kept under its key, since it has no
    // name. TH0A is left out.
    const QVariantMap t = SMCReadAllTemperatures();
    EXPECT_EQ(t, (QVariantMap{{"CPU 1 Proximity", 40.5}, {"Tc0a", 45.0}}));
}

TEST_F(SmcTest, LoadHeatsTemperaturesAndSpeedsUpFans)
{
    ASSERT_TRUE(MachineProfile::load("macbookpro-intel-touchbar"));
    // The manual clock lets SimClock::advance step the load model by exact seconds. It is switched
    // back at the end so that later tests run on the normal clock.
    SimClock::setManual(true);
    SmcLoad::reset();
    const double idle = SMCReadTemperatureOfKey("TC0P");
    SMCUpdateFanInfo();
    const float idleFan = fanValue("Fan #0", "current speed");

    SmcLoad::setCpuLoad(true);
    SimClock::advance(10);
    const double warming = SMCReadTemperatureOfKey("TC0P");
    SimClock::advance(30);
    const double hot = SMCReadTemperatureOfKey("TC0P");
    SMCUpdateFanInfo();
    const float loadFan = fanValue("Fan #0", "current speed");
    EXPECT_GT(warming, idle);
    EXPECT_GT(hot, warming);
    // After 40 seconds of load, the temperature is expected to settle about 35 degrees above idle.
    // The fan must speed up by over 1000 RPM without passing its maximum.
    EXPECT_NEAR(hot - idle, 35.0, 0.5);
    EXPECT_GT(loadFan, idleFan + 1000);
    EXPECT_LE(loadFan, fanValue("Fan #0", "maximum speed"));

    SmcLoad::setCpuLoad(false);
    SimClock::advance(120);
    // After two idle minutes, the temperature is back within 0.5 of where it started.
    EXPECT_NEAR(SMCReadTemperatureOfKey("TC0P"), idle, 0.5);
    SimClock::setManual(false);
}

// What each shipped machine yields: fans, temperatures and the launch key lists.
TEST_F(SmcTest, ShippedProfiles)
{
    // This table lists, per shipped profile, what the fan summary, one per-request read and the
    // launch key lists must yield. A temp of 0 skips the read, as for the fanless M1 profile.
    const struct {
        const char *profile;
        int fanCount;
        QStringList fanNames;
        float fan0Min, fan0Max;
        const char *tempKey;   // read on the per-request path
        double temp;
        int temperatureKeys, voltageKeys, currentKeys;
        const char *namedTemperature;   // in SMCReadAllTemperatures
        const char *firstTemperatureKey;
    } cases[] = {
        {"macbookpro-intel-touchbar",
         2,
         {"Fan #0", "Fan #1"},
         1836,
         5297,
         "VP0R",
         11.3649,
         27,
         3,
         5,
         "CPU 1 Proximity",
         "TB0T"},
        {"imac-intel", 1, {"Main "}, 1200, 2700, "TC0P", 40.125, 21, 4, 4, "CPU 1 Proximity", "TA0P"},
        {"macmini-intel", 1, {"Fan #0"}, 1700, 4409, "TC0P", 46.0625, 16, 1, 3, "CPU 1 Proximity", "TC0F"},
        {"macbookair-m1", 0, {}, 0, 0, "TB0T", 0, 12, 2, 2, "Battery TS_MAX", "TB0T"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.profile);
        ASSERT_TRUE(MachineProfile::load(c.profile));
        // Both resets are repeated for each profile, because the fan count of a first update would
        // otherwise carry over from the previous profile.
        AppDelegate::shared().resetForTesting();
        SMCResetFanCountForTesting();

        SMCUpdateFanInfo();
        EXPECT_EQ(AppDelegate::shared().FanCount, c.fanCount);
        EXPECT_EQ(AppDelegate::shared().FanDict.keys(), c.fanNames);
        if (c.fanCount) {
            const QString f = c.fanNames.first();
            EXPECT_NEAR(fanValue(f, "minimum speed"), c.fan0Min, 0.5);
            EXPECT_NEAR(fanValue(f, "maximum speed"), c.fan0Max, 0.5);
        }

        const SMCSensors sensors;
        ASSERT_TRUE(sensors.hasSmc());
        const QVariantMap all = sensors.allValues();
        // No profile's catalogue may yield the NUL key for an index entry.
        EXPECT_FALSE(all.contains(SMCSensors::dictKeyFromInt(0)));
        const auto smc = SMCInterface::create();
        if (c.temp) { EXPECT_NEAR(smc->readValue(smcFourCC(c.tempKey)).toDouble(), c.temp, 0.02); }

        const SmcKeyDescriptions names;
        // The key lists hold maps with "key", "intKey" and "keyDescription". Their sizes and first
        // entries are checked against the table.
        const auto lists = LaunchInventory::sortSmcKeys(all.keys(), names.smcKeyHumanReadableNames);
        // Every listed voltage, current and temperature key reads as a number.
        for (const QVariantList *l : {&lists.temperature, &lists.voltage, &lists.current})
            for (const QVariant &v : *l) {
                // "intKey" is stored as a 64-bit number and narrowed back to the 32-bit key code.
                // A QByteArray result would mean the value's type was not decoded.
                const QVariant value = smc->readValue(quint32(v.toMap().value("intKey").toLongLong()));
                EXPECT_NE(value.typeId(), QMetaType::QByteArray) << qPrintable(v.toMap().value("key").toString());
            }
        EXPECT_EQ(lists.temperature.size(), c.temperatureKeys);
        EXPECT_EQ(lists.voltage.size(), c.voltageKeys);
        EXPECT_EQ(lists.current.size(), c.currentKeys);
        const QVariantMap first = lists.temperature.value(0).toMap();
        EXPECT_EQ(first.value("key").toString(), c.firstTemperatureKey);
        // The first key's "intKey" must be the same packed code that keyFromString gives.
        EXPECT_EQ(first.value("intKey").toLongLong(), qint64(SMCSensors::keyFromString(c.firstTemperatureKey)));
        EXPECT_EQ(first.value("keyDescription").toString(),
                  names.smcKeyHumanReadableNames.value(c.firstTemperatureKey));
        for (const QVariant &v : lists.temperature) {
            const QString key = v.toMap().value("key").toString();
            EXPECT_TRUE(all.contains(key)) << qPrintable(key);
        }
        EXPECT_TRUE(SMCReadAllTemperatures().contains(c.namedTemperature));
    }
}

// The dump converter reads every real SMC dump, and the shipped default
// machine is its output for the MacBookPro16,1 dump.
TEST(SmcDumpConverter, ReadsEveryRealDump)
{
    // The environment variable overrides the built-in samples directory, and the dumps live in its
    // "smc" folder.
    const QString samples =
        qEnvironmentVariable("CORVANE_REAL_SAMPLES", QStringLiteral(CORVANE_REAL_SAMPLES_DIR)) + "/smc";
    const QString source = QStringLiteral(CORVANE_SOURCE_RESOURCE_DIR "/..");
    const QStringList dumps = QDir(samples).entryList(QDir::Files, QDir::Name);
    if (dumps.isEmpty()) GTEST_SKIP() << "no real SMC dumps at " << qPrintable(samples);

    // Runs the converter script with python3 and fills the JSON object. It gives false after 60
    // seconds without finishing, or on a crash, a non-zero exit, or output that does not parse.
    const auto convert = [&](const QStringList &args, QJsonObject *out) {
        QProcess p;
        p.start("python3", QStringList{source + "/tools/smc_dump_to_json.py"} + args);
        if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return false;
        QJsonParseError e;
        *out = QJsonDocument::fromJson(p.readAllStandardOutput(), &e).object();
        return e.error == QJsonParseError::NoError;
    };
    for (const QString &name : dumps) {
        SCOPED_TRACE(name.toStdString());
        QJsonObject o;
        ASSERT_TRUE(convert({samples + "/" + name}, &o));
        EXPECT_FALSE(o.value("keys").toArray().isEmpty());
        QFile f(samples + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // When a dump states "Public keys (N)" in its text, the converter must produce exactly N
        // entries.
        const auto header = QRegularExpression(R"(Public keys \((\d+)\))").match(QString::fromLatin1(f.readAll()));
        if (header.hasMatch()) { EXPECT_EQ(o.value("keys").toArray().size(), header.captured(1).toInt()); }
        for (const QJsonValue &k : o.value("keys").toArray()) {
            const QJsonArray e = k.toArray();
            // Entry 0 is the four-character key, and entry 2 is the byte size. A hex string in
            // entry 3 holds two characters per byte, capped at 32 bytes. So a 40-byte key gives 64
            // characters.
            EXPECT_EQ(e.at(0).toString().size(), 4);
            if (e.at(3).isString()) { EXPECT_EQ(e.at(3).toString().size(), 2 * std::min(e.at(2).toInt(), 32)); }
        }
    }

    QJsonObject converted;
    ASSERT_TRUE(convert({samples + "/smcread-MacBookPro16-1-intel-t2-2019.txt"}, &converted));
    ASSERT_TRUE(MachineProfile::load("macbookpro-intel-touchbar"));
    // The shipped default profile must equal, key for key, what the converter makes of that one
    // dump.
    EXPECT_EQ(MachineProfile::current().section("smc").toObject().value("keys"), converted.value("keys"));
}

TEST_F(SmcTest, TimelineChangesAKeyFromItsSecond)
{
    QJsonObject smc = smcSection({smcKey("TC0P", "sp78", "2880")});
    smc.insert("timeline", QJsonArray{QJsonObject{{"at", 5}, {"key", "TC0P"}, {"hex", "3200"}}});
    SimClock::setManual(true);
    // The clock is reset before the profile loads, so the timeline's "at 5" counts from zero.
    // 0x3200 in sp78 is 50.0.
    SimClock::reset();
    FixtureProfile machine({{"smc", smc}});
    ASSERT_TRUE(machine.ok());
    EXPECT_DOUBLE_EQ(SMCReadTemperatureOfKey("TC0P"), 40.5);
    SimClock::advance(5);
    EXPECT_DOUBLE_EQ(SMCReadTemperatureOfKey("TC0P"), 50.0);
    SimClock::setManual(false);
}

TEST_F(SmcTest, PerRequestReadsFromSeveralThreadsAlongsidePlainReaders)
{
    FixtureProfile machine({{"smc", smcSection({smcKey("TC0P", "sp78", "2880"), smcKey("TC1C", "sp78", "3000")})}});
    ASSERT_TRUE(machine.ok());
    // The counter is atomic because four worker threads and the main thread all increment it.
    std::atomic<int> wrong{0};
    QList<QThread *> threads;
    for (int t = 0; t < 4; ++t) {
        // Each worker creates its own interface and counts a null interface or any value other
        // than 40.5 as wrong. Meanwhile the main thread reads TC1C (0x3000 = 48.0) on the plain
        // path.
        threads << QThread::create([&wrong] {
            const auto smc = SMCInterface::create();
            for (int i = 0; i < 300; ++i)
                if (!smc || smc->readValue(smcFourCC("TC0P")).toFloat() != 40.5f) ++wrong;
        });
        threads.last()->start();
    }
    for (int i = 0; i < 300; ++i)
        if (SMCReadTemperatureOfKey("TC1C") != 48.0) ++wrong;
    // Every thread is waited for before it is deleted and before the count is read, so no worker
    // still touches the counter.
    for (QThread *t : threads) {
        t->wait();
        delete t;
    }
    EXPECT_EQ(wrong.load(), 0);
}
