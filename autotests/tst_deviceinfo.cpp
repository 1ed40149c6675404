// Device facts, model tables and serial decoding, per shipped machine and by rule.
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>
#include <thread>
#include "core/base/AppDelegate.h"
#include "core/base/AsyncTask.h"
#include "core/base/Settings.h"
#include "hardware/ModelDict.h"
#include "hardware/getInfo.h"
#include "platform/sim/MachineProfile.h"
#include "support/ProfileVariant.h"
#include "support/StandIn.h"
#include "tests/power_display/SystemInfoRules.h"
#include "tests/power_display/SystemInfoViewController.h"

namespace {
// No network model-name lookup and no accelerator usage pause, so facts come from the loaded
// profile alone.
getInfo::Options offline()
{
    getInfo::Options o;
    o.lookupModelName = false;
    o.acceleratorPause = false;
    return o;
}

// Writes the three table files that ModelDict reads, under the names it expects, and returns the
// folder path.
QString writeTables(QTemporaryDir &dir, const QByteArray &models, const QByteArray &locations, const QByteArray &weeks)
{
    const auto put = [&](const char *name, const QByteArray &data) {
        QFile f(dir.path() + QLatin1Char('/') + QLatin1String(name));
        f.open(QIODevice::WriteOnly);
        f.write(data);
    };
    put("ModelIDToModelNameDict.txt", models);
    put("CodeToProduceLocation.txt", locations);
    put("WeekCode.txt", weeks);
    return dir.path();
}
}   // namespace

// Expected facts per shipped profile. A null halfYear marks a serial that decodes to nothing, and
// week is then unused.
struct MachineCase {
    const char *profile;
    const char *modelId, *family, *dictName, *serial, *processor, *speed, *memory, *osVersion;
    int year, width, ppi;
    const char *halfYear;
    int week;
    const char *gpu;
};

TEST(DeviceInfo, FactsOfEveryShippedMachine)
{
    const MachineCase cases[] = {
        {"macbookpro-intel-touchbar", "MacBookPro16,1", "MacBook Pro", "MacBook Pro (16-inch, 2019)", "C02ZK1ABMD6M",
         "Intel(R) Core(TM) i7-9750H CPU @ 2.60GHz", "2.6", "16", "10.15.6 (19H2)", 2019, 3072, 226, "2nd half",
         26 + 16, "AMD Radeon Pro 5300M"},
        {"macbookair-m1", "MacBookAir10,1", "MacBook Air", "MacBook Air (M1, 2020)", "FVFDH3XXQ6L4", "Apple M1",
         "-1e-09", "16", "10.16.3 (20D91)", 2010, 2560, 227, "2nd half", 26 + 14, "Apple M1"},
        {"imac-intel", "iMac19,1", "iMac", "iMac (Retina 5K, 27-inch, 2019)", "C02YT0ABJV3Q",
         "Intel(R) Core(TM) i5-8500 CPU @ 3.00GHz", "3", "8", "10.14.5 (18E226)", 2019, 5120, 218, "1st half", 23,
         "Radeon Pro 570X"},
        {"macmini-intel", "Macmini8,1", "Mac mini", "Mac mini (2018)", "C07XL0ABJYVY",
         "Intel(R) Core(TM) i3-8100B CPU @ 3.60GHz", "3.6", "8", "10.14.5 (18E226)", 2018, 2560, 109, "2nd half",
         26 + 17, "Intel UHD Graphics 630"},
        {"not-a-mac", "OptiPlex7070", "OptiPlex7070", "OptiPlex7070", "5CG9421XYZ",
         "Intel(R) Core(TM) i5-9500 CPU @ 3.00GHz", "3", "8", "10.15.6 (19H2)", 0, 1920, 93, nullptr, -99, ""},
    };
    for (const MachineCase &c : cases) {
        // Tags every failure in this iteration with the profile name.
        SCOPED_TRACE(c.profile);
        ASSERT_TRUE(MachineProfile::load(QLatin1String(c.profile), nullptr));
        getInfo::Options o = offline();
        // Without the GPU report the M1 name stays "Apple M1"; the next test shows that the report
        // adds the core count.
        o.collectGpuReport = false;
        getInfo info(o);
        EXPECT_EQ(info.sysModelID(), QLatin1String(c.modelId));
        EXPECT_EQ(info.sysModelName(), QLatin1String(c.family));
        EXPECT_EQ(info.ModelNameFromWeb(), QLatin1String(c.family));
        EXPECT_EQ(info.ModelNameFromDict().toString(), QLatin1String(c.dictName));
        EXPECT_EQ(info.sysSerialNumber(), QLatin1String(c.serial));
        EXPECT_EQ(info.sysProcessorName(), QLatin1String(c.processor));
        EXPECT_EQ(info.sysProcessorSpeed(), QLatin1String(c.speed));
        EXPECT_EQ(info.sysPhysicalMemory(), QLatin1String(c.memory));
        EXPECT_EQ(info.sysOSVersion(), QLatin1String(c.osVersion));
        EXPECT_EQ(info.ProduceYear(), c.year);
        EXPECT_EQ(info.ResolutionWidth(), c.width);
        EXPECT_EQ(info.PPI(), c.ppi);
        if (c.halfYear) {
            EXPECT_EQ(info.ProduceHalfYear().value_or(QString()), QLatin1String(c.halfYear));
            EXPECT_EQ(info.ProduceWeek().value_or(-99), c.week);
        } else {
            EXPECT_FALSE(info.ProduceHalfYear().has_value());   // 10-character serial: nothing decoded
        }
        EXPECT_EQ(info.graphicCardModelName(), QLatin1String(c.gpu));
    }
    // This test has no restoring guard, so it reloads the default profile itself.
    ASSERT_TRUE(MachineProfile::load(QStringLiteral("macbookpro-intel-touchbar"), nullptr));
}

TEST(DeviceInfo, MemoryModulesAndGraphicsMemory)
{
    ASSERT_TRUE(MachineProfile::load(QStringLiteral("macbookpro-intel-touchbar"), nullptr));
    getInfo info(offline());
    EXPECT_EQ(info.dimmTypesColumns(), (QStringList{"DDR4", "DDR4"}));
    EXPECT_EQ(info.dimmSlotNamesColumns(), (QStringList{"ChannelA-DIMM0", "ChannelB-DIMM0"}));   // blank part dropped
    EXPECT_EQ(info.graphicCardMemory().value_or(-1), 4096);
    ASSERT_TRUE(info.MemoryDict().has_value());
    EXPECT_EQ(info.L2CacheSize().value_or(0), 262144);

    ASSERT_TRUE(MachineProfile::load(QStringLiteral("macbookair-m1"), nullptr));
    getInfo m1(offline());
    // The M1 GPU name and memory come from the display report, which finishes in the background.
    ASSERT_TRUE(m1.waitForBackgroundWork(5000));
    EXPECT_EQ(m1.graphicCardModelName(), QStringLiteral("Apple M1 7 Cores"));   // from the display report
    EXPECT_EQ(m1.graphicCardMemory().value_or(-1), 16384);
    // Passes when L3 is absent or reported as -1.
    EXPECT_FALSE(m1.L3CacheSize().has_value() && *m1.L3CacheSize() != -1);   // no such sysctl on M1
    ASSERT_TRUE(MachineProfile::load(QStringLiteral("macbookpro-intel-touchbar"), nullptr));
}

TEST(DeviceInfo, Rules)
{
    EXPECT_EQ(getInfo::modelNameFromID("MacPro7,1"), "Mac Pro");
    EXPECT_EQ(getInfo::modelNameFromID("MacBook10,1"), "MacBook10,1");
    // Kernel major 19 becomes 10.15 (19 − 4) and minor 6 becomes the patch, giving 10.15.6. The
    // shipped profiles agree: 18 gives 10.14 and 20 gives 10.16. A version without a minor part,
    // or no version at all, gives "unknown".
    EXPECT_EQ(getInfo::osVersionFrom(QStringLiteral("19.6.0"), QStringLiteral("19H2")), "10.15.6 (19H2)");
    EXPECT_EQ(getInfo::osVersionFrom(QStringLiteral("19"), QStringLiteral("19H2")), "unknown");
    EXPECT_EQ(getInfo::osVersionFrom(std::nullopt, std::nullopt), "unknown");
    EXPECT_EQ(getInfo::moduleColumns(QByteArray("DDR4\0DDR4\0", 10)), (QStringList{"DDR4", "DDR4"}));
    // Entries are split at NUL bytes, and whitespace-only entries are dropped.
    EXPECT_EQ(getInfo::moduleColumns(QByteArray("A\0 \t\0B", 6)), (QStringList{"A", "B"}));
    EXPECT_EQ(getInfo::processorSpeedText(2300000000), "2.3");
    // A 12-character serial yields its last four characters and an 11-character one its last
    // three; shorter serials yield nothing, and a null serial yields "(null)".
    EXPECT_EQ(getInfo::lookupSuffix("C02ZK1ABMD6M"), "MD6M");
    EXPECT_EQ(getInfo::lookupSuffix("W8812345ABC"), "ABC");
    EXPECT_EQ(getInfo::lookupSuffix("12345678"), "");
    EXPECT_EQ(getInfo::lookupSuffix(QString()), "(null)");

    // The flag is cleared for a reply without tags and set for one with an unclosed tag. An empty
    // pair of tags still yields a name, the empty string.
    bool log = true;
    EXPECT_FALSE(getInfo::modelNameFromReply("0123456789", &log));
    EXPECT_FALSE(log);
    EXPECT_FALSE(getInfo::modelNameFromReply("<configCode>no close", &log));
    EXPECT_TRUE(log);
    EXPECT_FALSE(getInfo::modelNameFromReply("</configCode>x<configCode>", &log));   // out of order
    EXPECT_EQ(getInfo::modelNameFromReply("<configCode></configCode>", &log).value_or("x"), "");
    // A missing core count is printed as "(null)".
    EXPECT_EQ(getInfo::gpuNameFromReport("{\"SPDisplaysDataType\":[{\"sppci_model\":\"Apple M1\"}]}").value_or(""),
              "Apple M1 (null) Cores");
    EXPECT_FALSE(getInfo::gpuNameFromReport("{\"SPDisplays"));   // a partial chunk is skipped
}

TEST(ModelTables, SerialDecodingAndNameChoice)
{
    QTemporaryDir dir;
    // CR LF line ends read like LF ones.
    const QString tables = writeTables(dir, "N1 2017 2.3;X\r\nN2 2018 2.3;X\r\n\r\nbad line\r\nSolo;Y\r\n",
                                       "C02\tChina\r\nC02\tElsewhere\r\nW8\tShanghai\r\n", "1\r\n2\r\n3\r\n");
    const ModelDict d(tables);
    // The location code C02 appears twice; the first line wins.
    EXPECT_EQ(d.checkForProduceLocation("C02").value_or(""), "China");
    EXPECT_EQ(d.checkForProduceWeek("3").value_or(0), 3);
    // A key with one candidate name returns it whatever the year or speed. Several candidates are
    // narrowed by year and speed: no match returns the key itself, and a year that picks neither
    // line returns both names as a list.
    EXPECT_EQ(d.checkForModelName("Y", 0, "", "").toString(), "Solo");
    EXPECT_EQ(d.checkForModelName("X", 2018, "", "2.3").toString(), "N2 2018 2.3");
    EXPECT_EQ(d.checkForModelName("X", 2018, "", "9.9").toString(), "X");
    EXPECT_EQ(d.checkForModelName("Z", 2018, "", "2.3").toString(), "Z");
    EXPECT_EQ(d.checkForModelName("X", 20, "", "2.3").toStringList(), (QStringList{"N1 2017 2.3", "N2 2018 2.3"}));

    struct Case {
        const char *serial;
        int year;
        const char *half;
        int week;
        const char *location;
    };
    // Twelve characters: three for location, one for the year and half-year, and one for the week.
    // Q is 2015's second half, so week code 3 becomes 26 + 3 = 29. An unknown location returns its
    // code. Eleven characters: two for location, one year digit, and two week digits, so W8823
    // gives 2008, week 23.
    const Case cases[] = {
        {"C02P3AAAAAAA", 2015, "1st half", 3, "China"},      {"C02Q3AAAAAAA", 2015, "2nd half", 29, "China"},
        {"C02A3AAAAAAA", 0, "unknown", -1, "China"},         {"ZZZP3AAAAAAA", 2015, "1st half", 3, "ZZZ"},
        {"W8823ABCDEF", 2008, "Whole Year", 23, "Shanghai"}, {"W8123ABCDEF", 2011, "Whole Year", 23, "Shanghai"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.serial);
        const ProductionFacts f = decodeSerialNumber(QString::fromLatin1(c.serial), d);
        EXPECT_EQ(f.ProduceYear, c.year);
        EXPECT_EQ(f.ProduceHalfYear.value_or(""), QLatin1String(c.half));
        EXPECT_EQ(f.ProduceWeek.value_or(-99), c.week);
        EXPECT_EQ(f.ProduceLocation.value_or(""), QLatin1String(c.location));
    }
    // An unknown two-letter location gives no location, unlike the twelve-character case.
    EXPECT_FALSE(decodeSerialNumber(QStringLiteral("ZZ823ABCDEF"), d).ProduceLocation.has_value());
    EXPECT_EQ(decodeSerialNumber(std::nullopt, d).ProduceYear, 0);
    EXPECT_EQ(trimAllSpaces(" \t \t"), "");
}

// The lookup ends while another thread reads the facts it writes; with the
// stand-in's product page the year is corrected.
TEST(DeviceInfo, ModelNameLookupRacesWithReaders)
{
    StandIn standIn;
    ASSERT_TRUE(standIn.start());
    // Points the app's network settings at the local service before getInfo starts its lookup.
    standIn.applySettings();
    ASSERT_TRUE(MachineProfile::load(QStringLiteral("macbookair-m1"), nullptr));
    getInfo::Options o;
    o.acceleratorPause = false;
    auto info = std::make_shared<getInfo>(o);
    std::atomic<bool> done{false};
    // Reads while the lookup writes. Every read must be either the value before the lookup or the
    // value after it, never a mix.
    std::thread reader([&] {
        while (!done) {
            const QString web = info->ModelNameFromWeb();
            const int year = info->ProduceYear();
            EXPECT_TRUE(web == "MacBook Air" || web == "MacBook Air (M1, 2020)") << qPrintable(web);
            EXPECT_TRUE(year == 2010 || year == 2020) << year;
            (void)info->ModelNameFromDict();
            (void)info->graphicCardModelName();
        }
    });
    EXPECT_TRUE(info->waitForBackgroundWork(20000));
    done = true;
    reader.join();
    EXPECT_EQ(info->ModelNameFromWeb(), "MacBook Air (M1, 2020)");
    EXPECT_EQ(info->ProduceYear(), 2020);
    EXPECT_EQ(info->ModelNameFromDict().toString(), "MacBook Air (M1, 2020)");
    // The lookup query carries lookupSuffix of FVFDH3XXQ6L4, which is Q6L4.
    EXPECT_EQ(standIn.requests("/vendor/sp/product").size(), 1);
    EXPECT_TRUE(
        standIn.requests("/vendor/sp/product").first().toObject().value("query").toObject().value("cc").toString()
        == "Q6L4")
        << qPrintable(QString::fromUtf8(QJsonDocument(standIn.requests("/vendor/sp/product")).toJson()));

    // The object may go before its lookup and display report end: they end with it.
    standIn.script({{"path", "/vendor/sp/product"}, {"delay", 0.5}});
    auto early = std::make_unique<getInfo>(o);
    // Waits for the second request in total: the first came from the object above.
    ASSERT_TRUE(standIn.waitForRequests("/vendor/sp/product", 2, 5000));
    early.reset();
    EXPECT_TRUE(AsyncTask::waitForDone(5000));
    // 700 ms outlasts the 0.5 s delay, so the late reply arrives after its object is gone.
    QTest::qWait(700);   // past the delayed reply, which must reach no one
    ASSERT_TRUE(MachineProfile::load(QStringLiteral("macbookpro-intel-touchbar"), nullptr));
}

// A ten-character serial number gives no production year or week; a model
// name of 2020 must not turn the unknown year into 10, and the question of
// the system-information item is not asked about it.
TEST(DeviceInfo, AYearTheSerialNumberDidNotGiveStaysUnknown)
{
    StandIn standIn;
    ASSERT_TRUE(standIn.start());
    standIn.applySettings();
    // Edits the loaded profile's registry section to give a ten-character serial, failing if the
    // original serial is not there.
    ProfileVariant tenCharacters("macbookair-m1", "registry", [](QJsonObject &r) {
        QByteArray json = QJsonDocument(r).toJson();
        ASSERT_TRUE(json.contains("\"FVFDH3XXQ6L4\""));
        json.replace("\"FVFDH3XXQ6L4\"", "\"FVFDH3XXQ6\"");
        r = QJsonDocument::fromJson(json).object();
    });
    ASSERT_TRUE(tenCharacters.ok()) << qPrintable(tenCharacters.error());
    standIn.script({{"path", "/vendor/sp/product"},
                    {"content_type", "text/xml; charset=utf-8"},
                    {"raw", "<root><name>Q6</name><configCode>MacBook Air (M1, 2020)</configCode></root>"}});
    getInfo::Options o;
    o.acceleratorPause = false;
    auto info = std::make_shared<getInfo>(o);
    ASSERT_TRUE(info->waitForBackgroundWork(20000));
    ASSERT_EQ(info->sysSerialNumber(), "FVFDH3XXQ6");
    ASSERT_EQ(info->ModelNameFromWeb(), "MacBook Air (M1, 2020)");
    EXPECT_EQ(info->ProduceYear(), 0);
    EXPECT_FALSE(info->ProduceWeek().has_value());

    // currentFacts reads the shared AppDelegate's device info, so it is installed here and removed
    // afterwards.
    AppDelegate::shared().deviceInfo = info;
    const QStringList unknown = SystemInfoConfirmation::unknownFacts(SystemInfoViewController::currentFacts());
    EXPECT_TRUE(unknown.contains("production year")) << qPrintable(unknown.join(", "));
    EXPECT_TRUE(unknown.contains("production week")) << qPrintable(unknown.join(", "));
    AppDelegate::shared().deviceInfo.reset();
    ASSERT_TRUE(MachineProfile::load(QStringLiteral("macbookpro-intel-touchbar"), nullptr));
}

// The one-second usage sample of a machine with Intel graphics does not hold
// up the facts: they are complete when the object is made, the sample ends later.
TEST(DeviceInfo, UsageSampleRunsInTheBackground)
{
    ASSERT_TRUE(MachineProfile::load(QStringLiteral("macmini-intel"), nullptr));
    getInfo::Options o = offline();
    // The Intel-graphics usage sample is enabled here, unlike in offline().
    o.acceleratorPause = true;
    getInfo info(o);
    EXPECT_FALSE(info.graphicCardModelName().isEmpty());
    EXPECT_FALSE(info.sysSerialNumber().isEmpty());
    // A zero wait returning false proves the sample was still running after the constructor
    // returned with complete facts.
    EXPECT_FALSE(info.waitForBackgroundWork(0)) << "the sample ended before the object was made";
    EXPECT_TRUE(info.waitForBackgroundWork(5000));
    ASSERT_TRUE(MachineProfile::load(QStringLiteral("macbookpro-intel-touchbar"), nullptr));
}
