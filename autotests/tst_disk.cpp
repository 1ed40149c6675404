// Disk facts and S.M.A.R.T. texts per shipped machine, and their rules.
#include <gtest/gtest.h>
#include <QTemporaryDir>
#include <QFile>
#include <QDir>
#include "core/base/AppDelegate.h"
#include "core/base/Settings.h"
#include <QCoreApplication>
#include "hardware/getDiskInfo.h"
#include "platform/sim/MachineProfile.h"

struct DiskCase {
    const char *profile;
    QStringList bsd, model, serial, medium;
    QVariantList utilityGB, nominal;
    QVariantList smart;
    int volumes;
};

TEST(Disk, FactsAndSmartOfEveryShippedMachine)
{
    const DiskCase cases[] = {
        {"macbookpro-intel-touchbar",
         {"disk0"},
         {"APPLE SSD AP0512N"},
         {"C02944200LNLNC7A6"},
         {"Solid State"},
         {500.27779072},
         {512},
         {QVariantMap{{"disk0", "No Error"}}},
         1},
        {"macbookair-m1",
         {"disk0"},
         {"APPLE SSD AP0256Q"},
         {"0ba0178ac0b3e210"},
         {"Solid State"},
         {251.000193024},
         {256},
         {QVariantMap{{"disk0", "No Error"}}},
         1},
        {"imac-intel",
         {"disk0"},
         {"APPLE HDD ST1000DM003"},
         {"W1D3ABCD"},
         {"Rotational"},
         {1000.204886016},
         {1000},
         {QVariantMap{{"disk0", "No Error"}}},
         1},
        {"macmini-intel",
         {"disk0"},
         {"APPLE SSD AP0128M"},
         {"C07842500AAJLR71D"},
         {"Solid State"},
         {121.332826112},
         {128},
         {QVariantMap{{"disk0", "Error 0x04"}}},
         2},
        {"not-a-mac",
         {},
         {"unknown model", "unknown model"},
         {"unknown serial", "unknown serial"},
         {},
         {},
         {"255.72 GB"},
         {},
         1},
    };
    for (const DiskCase &c : cases) {
        SCOPED_TRACE(c.profile);
        ASSERT_TRUE(MachineProfile::load(QLatin1String(c.profile), nullptr));
        AppDelegate::shared().DiskSMART.clear();
        GetSMART smart;
        smart.GetSMARTstatus();
        smart.GetNVMESMARTstatus();
        getDiskInfo d;
        EXPECT_EQ(d.hardDriveBsdName, c.bsd);
        EXPECT_EQ(d.hardDriveModel, c.model);
        EXPECT_EQ(d.hardDriveSerialNumber, c.serial);
        EXPECT_EQ(d.hardDriveMediumType, c.medium);
        ASSERT_EQ(d.DiskUtilityCapacity.size(), c.utilityGB.size());
        for (int i = 0; i < c.utilityGB.size(); ++i)
            EXPECT_NEAR(d.DiskUtilityCapacity[i].toDouble(), c.utilityGB[i].toDouble(), 1e-6);
        EXPECT_EQ(d.ModelCapacity, c.nominal);
        EXPECT_EQ(AppDelegate::shared().DiskSMART, c.smart);
        EXPECT_EQ(d.hardDriveMountPath.size(), c.volumes);   // hidden volumes left out
        EXPECT_EQ(d.hardDriveCapacity.size(), c.volumes);
    }
    AppDelegate::shared().DiskSMART.clear();
    ASSERT_TRUE(MachineProfile::load(QStringLiteral("macbookpro-intel-touchbar"), nullptr));
}

TEST(Disk, CapacityRules)
{
    auto util = [](const char *t) { return getDiskInfo::diskUtilityCapacity(QLatin1String(t)); };
    EXPECT_DOUBLE_EQ(util("   Disk Size: 500.0 GB (500000000000 Bytes) (exactly 1 512-Byte-Units)\n")->toDouble(),
                     500.0);
    EXPECT_DOUBLE_EQ(util("Disk Size: 251.0 GB (251000000000 Bytes)")->toDouble(), 251.0);
    EXPECT_FALSE(util("Disk Size: 251.0 GB (251000000000)").has_value());
    EXPECT_EQ(util("Disk Size: 0 B (0 Bytes)")->typeId(), QMetaType::Int);
    EXPECT_FALSE(util(" Bytes) Size: B (").has_value());   // markers out of order

    struct Case {
        const char *model;
        const char *backup;
        int gb;
    };
    const Case cases[] = {
        {"WDC WD10JPVX", nullptr, 1000},
        {"Samsung SA2000M8500G", nullptr, 500},
        {"APPLE SSD AP0256M", nullptr, 256},
        {"APPLE SSD SM0512G", nullptr, 512},
        {"Samsung SSD 860 EVO 500", nullptr, 500},
        {"Disk 860", "499.96 GB", 500},
        {"Disk 860", "1 TB", 1000},
        {"SSDSC2BW240A4", nullptr, 240},
        {"HTS545075", nullptr, 750},
        // Sizes beyond int's range name no capacity.
        {"Disk 860", "3000000000 GB", -1},
        {"Disk 860", "1e300 TB", -1},
        {"Disk 860", "inf GB", -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.model);
        const auto backup = c.backup ? std::optional<QString>(QLatin1String(c.backup)) : std::nullopt;
        EXPECT_EQ(getDiskInfo::nominalCapacity(QLatin1String(c.model), backup).value_or(-1), c.gb);
    }
    EXPECT_FALSE(getDiskInfo::nominalCapacity("Disk 860", std::nullopt).has_value());
    EXPECT_EQ(getDiskInfo::byteCountText(120500000000), "120.5 GB");
}

TEST(Disk, SmartStatusTexts)
{
    EXPECT_EQ(GetSMART::ataStatusText(0x00), "No Error");
    EXPECT_EQ(GetSMART::ataStatusText(0x74), "Read test failed");
    EXPECT_EQ(GetSMART::ataStatusText(0xF9), "Test in progress");
    EXPECT_EQ(GetSMART::ataStatusText(0x80), "<unknown>");
    EXPECT_EQ(GetSMART::nvmeStatusText(0), "No Error");
    EXPECT_EQ(GetSMART::nvmeStatusText(4), "Error 0x04");
}

// A registry name never reaches a shell; one not shaped like a BSD name is
// not passed to the disk utility at all.
TEST(Disk, HostileBsdNameNeverReachesTheDiskUtility)
{
    for (const char *bad : {"disk0; rm -rf ~", "disk0 | cat", "$(reboot)", "../disk0", "disk", "disk0s", "Disk0", ""})
        EXPECT_FALSE(getDiskInfo::isSafeBsdName(QLatin1String(bad))) << bad;
    for (const char *good : {"disk0", "disk12s3"}) EXPECT_TRUE(getDiskInfo::isSafeBsdName(QLatin1String(good))) << good;

    QTemporaryDir dir;
    const QString base = Settings::instance().resourceDir + "/profiles/macbookpro-intel-touchbar";
    for (const QString &f : QDir(base).entryList(QDir::Files)) QFile::copy(base + "/" + f, dir.path() + "/" + f);
    QFile reg(dir.path() + "/registry.json");
    ASSERT_TRUE(reg.open(QIODevice::ReadOnly));
    QByteArray json = reg.readAll();
    reg.close();
    json.replace("\"BSD Name\": \"disk0\"", "\"BSD Name\": \"disk0; touch /tmp/pwned\"");
    QFile::remove(dir.path() + "/registry.json");
    ASSERT_TRUE(reg.open(QIODevice::WriteOnly));
    reg.write(json);
    reg.close();
    ASSERT_TRUE(MachineProfile::load(dir.path(), nullptr));
    getDiskInfo d;
    EXPECT_EQ(d.hardDriveBsdName, QStringList{"disk0; touch /tmp/pwned"});
    EXPECT_TRUE(d.DiskUtilityCapacity.isEmpty());
    EXPECT_EQ(d.ModelCapacity, QVariantList{512});
    ASSERT_TRUE(MachineProfile::load(QStringLiteral("macbookpro-intel-touchbar"), nullptr));
}
