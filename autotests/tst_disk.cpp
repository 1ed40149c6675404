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
#include "autotests/support/ProfileVariant.h"
#include "autotests/support/StandardError.h"
#include <QJsonDocument>
#include "tests/power_display/SmartRules.h"
#include "tests/power_display/SystemInfoRules.h"
#include "tests/power_display/SystemInfoViewController.h"
#include <QJsonArray>

struct DiskCase {
    const char *profile;
    QStringList bsd, model, serial, medium;
    QVariantList utilityGB, nominal;
    QVariantList smart;
    int volumes;
};

// Each row is one shipped profile's expected disk facts. The string lists are indexed per whole
// disk found, but they need not be the same length: not-a-mac has two "unknown" models and serials
// while its BSD names and medium types stay empty. Disk Utility sizes are in GB and compared
// within 1e-6. smart is compared whole against AppDelegate::shared().DiskSMART. volumes is the
// expected length of both the mount-path and the capacity lists.
TEST(Disk, FactsAndSmartOfEveryShippedMachine)
{
    // For not-a-mac the nominal capacity is the text "255.72 GB" rather than a number. This is the
    // same fallback the bare-registry test below shows when no internal disk is found.
    // macmini-intel is the only profile here with a S.M.A.R.T. error and with two counted volumes.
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
    // Each iteration loads a profile into global state. An ASSERT failure inside therefore leaves
    // that profile loaded, and the restore after the loop does not run.
    for (const DiskCase &c : cases) {
        SCOPED_TRACE(c.profile);
        ASSERT_TRUE(MachineProfile::load(QLatin1String(c.profile), nullptr));
        // DiskSMART is shared and the reads add to it, so it is cleared first. Otherwise the
        // previous profile's entries would still be there when the list is compared against
        // c.smart.
        AppDelegate::shared().DiskSMART.clear();
        // Both reads run in the launch order: ATA status first, then NVMe, the same as readDisks
        // and DisplayPageTest::machineLoaded. The mini's "Error 0x04" is the text nvmeStatusText
        // gives for 4.
        GetSMART smart;
        smart.GetSMARTstatus();
        smart.GetNVMESMARTstatus();
        // The constructor gathers every disk fact from the loaded profile. Nothing else is called
        // on it before the checks.
        getDiskInfo d;
        EXPECT_EQ(d.hardDriveBsdName, c.bsd);
        EXPECT_EQ(d.hardDriveModel, c.model);
        EXPECT_EQ(d.hardDriveSerialNumber, c.serial);
        EXPECT_EQ(d.hardDriveMediumType, c.medium);
        // Sizes are checked with ASSERT before the indexed loop, so a short list stops the case
        // instead of reading past its end.
        ASSERT_EQ(d.DiskUtilityCapacity.size(), c.utilityGB.size());
        for (int i = 0; i < c.utilityGB.size(); ++i)
            EXPECT_NEAR(d.DiskUtilityCapacity[i].toDouble(), c.utilityGB[i].toDouble(), 1e-6);
        // This is an exact QVariant comparison. Ints must stay ints, and not-a-mac's entry is a
        // string.
        EXPECT_EQ(d.ModelCapacity, c.nominal);
        EXPECT_EQ(AppDelegate::shared().DiskSMART, c.smart);
        EXPECT_EQ(d.hardDriveMountPath.size(), c.volumes);   // hidden volumes left out
        // The capacity list runs parallel to the mount-path list, one entry per volume kept.
        EXPECT_EQ(d.hardDriveCapacity.size(), c.volumes);
    }
    // Later tests start from the default profile with no S.M.A.R.T. entries left over from the
    // last case.
    AppDelegate::shared().DiskSMART.clear();
    ASSERT_TRUE(MachineProfile::load(QStringLiteral("macbookpro-intel-touchbar"), nullptr));
}

TEST(Disk, CapacityRules)
{
    // The helper returns an optional QVariant. In each passing case the value equals the byte
    // count in "(… Bytes)" divided by 1e9, e.g. 251000000000 → 251.0. Leading spaces, a trailing
    // newline and text after the bytes are all tolerated.
    auto util = [](const char *t) { return getDiskInfo::diskUtilityCapacity(QLatin1String(t)); };
    EXPECT_DOUBLE_EQ(util("   Disk Size: 500.0 GB (500000000000 Bytes) (exactly 1 512-Byte-Units)\n")->toDouble(),
                     500.0);
    EXPECT_DOUBLE_EQ(util("Disk Size: 251.0 GB (251000000000 Bytes)")->toDouble(), 251.0);
    // Without the "Bytes" marker there is no value, even though the GB text is present.
    EXPECT_FALSE(util("Disk Size: 251.0 GB (251000000000)").has_value());
    EXPECT_EQ(util("Disk Size: 0 B (0 Bytes)")->typeId(), QMetaType::Int);
    EXPECT_FALSE(util(" Bytes) Size: B (").has_value());   // markers out of order

    // model is parsed first. backup is an optional size text used when the model names no
    // capacity. gb is the expected GB, with -1 meaning no value.
    struct Case {
        const char *model;
        const char *backup;
        int gb;
    };
    // The model alone gives the size in the first rows, e.g. "HTS545075" → 750 and "SSDSC2BW240A4"
    // → 240. "Disk 860" names none, so the backup text is rounded: "499.96 GB" → 500, and "1 TB" →
    // 1000, showing TB scaled by 1000.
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
        // A null backup becomes nullopt, not an empty string, so the helper sees no backup at all.
        const auto backup = c.backup ? std::optional<QString>(QLatin1String(c.backup)) : std::nullopt;
        // value_or(-1) folds the no-value outcome into the same table as real capacities.
        EXPECT_EQ(getDiskInfo::nominalCapacity(QLatin1String(c.model), backup).value_or(-1), c.gb);
    }
    // A model that names no size and no backup gives no value.
    EXPECT_FALSE(getDiskInfo::nominalCapacity("Disk 860", std::nullopt).has_value());
    // 120500000000 bytes are shown as decimal gigabytes with one fractional digit: "120.5 GB".
    EXPECT_EQ(getDiskInfo::byteCountText(120500000000), "120.5 GB");
}

TEST(Disk, SmartStatusTexts)
{
    EXPECT_EQ(GetSMART::ataStatusText(0x00), "No Error");
    EXPECT_EQ(GetSMART::ataStatusText(0x74), "Read test failed");
    EXPECT_EQ(GetSMART::ataStatusText(0xF9), "Test in progress");
    // A self-test code outside the known table gives the text "<unknown>" rather than failing.
    EXPECT_EQ(GetSMART::ataStatusText(0x80), "<unknown>");
    EXPECT_EQ(GetSMART::nvmeStatusText(0), "No Error");
    // Nonzero NVMe statuses are printed as hex with two digits, e.g. 4 → "Error 0x04".
    EXPECT_EQ(GetSMART::nvmeStatusText(4), "Error 0x04");
}

// A registry name never reaches a shell; one not shaped like a BSD name is
// not passed to the disk utility at all.
TEST(Disk, HostileBsdNameNeverReachesTheDiskUtility)
{
    // Rejected names include shell punctuation, a path part, a missing unit number ("disk"), a
    // slice marker without its number ("disk0s"), a capital letter, and the empty name. Accepted
    // names are "disk" with digits, optionally followed by "s" and digits.
    for (const char *bad : {"disk0; rm -rf ~", "disk0 | cat", "$(reboot)", "../disk0", "disk", "disk0s", "Disk0", ""})
        EXPECT_FALSE(getDiskInfo::isSafeBsdName(QLatin1String(bad))) << bad;
    for (const char *good : {"disk0", "disk12s3"}) EXPECT_TRUE(getDiskInfo::isSafeBsdName(QLatin1String(good))) << good;

    // The profile is copied into a temporary directory so its registry can be edited without
    // touching the shared resources. The copy is deleted when dir leaves scope.
    QTemporaryDir dir;
    const QString base = Settings::instance().resourceDir + "/profiles/macbookpro-intel-touchbar";
    for (const QString &f : QDir(base).entryList(QDir::Files)) QFile::copy(base + "/" + f, dir.path() + "/" + f);
    QFile reg(dir.path() + "/registry.json");
    ASSERT_TRUE(reg.open(QIODevice::ReadOnly));
    QByteArray json = reg.readAll();
    reg.close();
    // This is a literal byte replacement. It depends on the exact spacing of the BSD Name pair in
    // registry.json; if nothing matches, the name check after loading fails.
    json.replace("\"BSD Name\": \"disk0\"", "\"BSD Name\": \"disk0; touch /tmp/pwned\"");
    QFile::remove(dir.path() + "/registry.json");
    ASSERT_TRUE(reg.open(QIODevice::WriteOnly));
    reg.write(json);
    reg.close();
    // The profile is loaded by directory path rather than by profile name.
    ASSERT_TRUE(MachineProfile::load(dir.path(), nullptr));
    getDiskInfo d;
    // The name is kept exactly as read from the registry. Because the name check rejects it, no
    // Disk Utility size is gathered.
    EXPECT_EQ(d.hardDriveBsdName, QStringList{"disk0; touch /tmp/pwned"});
    EXPECT_TRUE(d.DiskUtilityCapacity.isEmpty());
    // The nominal capacity still comes from the model text, independent of the Disk Utility step.
    EXPECT_EQ(d.ModelCapacity, QVariantList{512});
    ASSERT_TRUE(MachineProfile::load(QStringLiteral("macbookpro-intel-touchbar"), nullptr));
}

// The registry's disk name reaches the console as one line, whatever it holds
// (a disk whose S.M.A.R.T. status is read over ATA).
TEST(Disk, SmartLineOfAForgedDiskNameIsOneConsoleLine)
{
    // The edit goes through the serialized JSON text. The "\n" in the raw string is a JSON escape,
    // so after parsing the BSD name holds a real newline.
    ProfileVariant forged(QStringLiteral("imac-intel"), QStringLiteral("registry"), [](QJsonObject &o) {
        QByteArray json = QJsonDocument(o).toJson();
        json.replace(R"("BSD Name": "disk0")", R"("BSD Name": "disk0\n2026-12-16 10:00:00.125 forged")");
        o = QJsonDocument::fromJson(json).object();
    });
    ASSERT_TRUE(forged.ok()) << qPrintable(forged.error());
    AppDelegate::shared().DiskSMART.clear();
    // consoleOutputOf captures what the ATA read prints. Each status line has the form "<name>:
    // <status>".
    const QString console = consoleOutputOf([] { GetSMART().GetSMARTstatus(); });
    // The expected text holds a backslash and an "n", not a newline. The name's newline is
    // therefore printed escaped, and the only real newline is the one that ends the line.
    EXPECT_EQ(console, QStringLiteral(R"(disk0\n2026-12-16 10:00:00.125 forged: No Error)") + QLatin1Char('\n'));
    AppDelegate::shared().DiskSMART.clear();
    ASSERT_TRUE(MachineProfile::load(QStringLiteral("macbookpro-intel-touchbar"), nullptr));
}

// ---------------------------------------------------------------- profiles that show a fault

namespace {
// The registry's root entry of a class, to change in place.
QJsonObject *rootEntry(QJsonArray &entries, QList<QJsonObject> &store, const QString &cls)
{
    for (int i = 0; i < entries.size(); ++i)
        if (entries[i].toObject().value("class").toString() == cls) {
            store << entries[i].toObject();
            return &store.last();
        }
    return nullptr;
}

// Every entry of that class is overwritten, not only the first.
void replaceRoot(QJsonArray &entries, const QString &cls, const QJsonObject &entry)
{
    for (int i = 0; i < entries.size(); ++i)
        if (entries[i].toObject().value("class").toString() == cls) entries[i] = entry;
}

// The loop walks backwards so removeAt never shifts an index still to be visited. The array is a
// copy, so it is written back into the registry at the end.
void removeRoot(QJsonObject &registry, const QString &cls)
{
    QJsonArray entries = registry.value("entries").toArray();
    for (int i = int(entries.size()) - 1; i >= 0; --i)
        if (entries[i].toObject().value("class").toString() == cls) entries.removeAt(i);
    registry.insert("entries", entries);
}

// A SATA block-storage device with its whole-disk medium.
QJsonObject sataDisk(const QString &model, const QString &serial, const QString &bsd, int selfTestStatus)
{
    return QJsonObject{
        {"class", "IOAHCIBlockStorageDevice"},
        {"name", "IOAHCIBlockStorageDevice"},
        {"properties",
         QJsonObject{{"Device Characteristics",
                      QJsonObject{{"Product Name", model}, {"Serial Number", serial}, {"Medium Type", "Rotational"}}},
                     {"SMART Capable", true}}},
        {"smart", QJsonObject{{"selfTestStatus", selfTestStatus}}},
        {"children",
         QJsonArray{QJsonObject{
             {"class", "IOBlockStorageDriver"},
             {"children", QJsonArray{QJsonObject{{"class", "IOMedia"},
                                                 {"name", model + " Media"},
                                                 {"properties", QJsonObject{{"BSD Name", bsd}, {"Whole", true}}}}}}}}}};
}

// The start-up reads of S.M.A.R.T. and disk facts into the shared state.
void readDisks()
{
    // The same reads as at launch, in the same order. diskInfo is rebuilt after the S.M.A.R.T.
    // reads so every page reads the freshly loaded profile.
    AppDelegate &d = AppDelegate::shared();
    d.DiskSMART.clear();
    GetSMART smart;
    smart.GetSMARTstatus();
    smart.GetNVMESMARTstatus();
    d.diskInfo = std::make_shared<getDiskInfo>();
}

// Both shared disk states are cleared before the default profile is reloaded. An ASSERT failure
// here returns only from this helper.
void restore()
{
    AppDelegate::shared().DiskSMART.clear();
    AppDelegate::shared().diskInfo.reset();
    ASSERT_TRUE(MachineProfile::load(QStringLiteral("macbookpro-intel-touchbar"), nullptr));
}

// The system-information table's volume groups as shown: each volume's
// address and the S.M.A.R.T. status rows among them.
QStringList shownStatuses(const AppDelegate &d)
{
    const QList<InfoRow> rows =
        SystemInfoTables::volumeRows(SystemInfoViewController::currentVolumes(),
                                     {d.diskInfo->hardDriveBsdName, d.diskInfo->hardDriveModel, d.DiskSMART});
    QStringList shown;
    for (const InfoRow &r : rows)
        if (r.title == "S.M.A.R.T" || r.value.startsWith("file://")) shown << r.value;
    return shown;
}
}   // namespace

// Two internal disks of one model, the second failing its read test, each
// with a volume: each disk's group shows its own status.
TEST(Disk, SystemInformationShowsEachDiskOfOneModelItsOwnStatus)
{
    const QString model = "APPLE HDD ST1000DM003";
    // The two device paths differ only in the port, PRT0@0 versus PRT1@1. The volume added below
    // names the second path, and that is the only thing tying it to disk1 rather than disk0, since
    // both disks share one model.
    const QString firstPath = "IOService:/AppleACPIPlatformExpert/PCI0@0/AppleACPIPCI/SATA@17/AppleAHCI/PRT0@0/"
                              "IOAHCIDevice@0/IOAHCIBlockStorageDevice";
    const QString secondPath = "IOService:/AppleACPIPlatformExpert/PCI0@0/AppleACPIPCI/SATA@17/AppleAHCI/PRT1@1/"
                               "IOAHCIDevice@0/IOAHCIBlockStorageDevice";
    ProfileVariant twins("imac-intel",
                         {{"registry",
                           [&](QJsonObject &r) {
                               QJsonArray entries = r.value("entries").toArray();
                               QList<QJsonObject> store;
                               QJsonObject *controller = rootEntry(entries, store, "AppleAHCIDiskDriver");
                               ASSERT_TRUE(controller);
                               // The serials differ, and the self-test codes 0x00 and 0x74 give
                               // "No Error" and "Read test failed".
                               QJsonObject first = sataDisk(model, "W1D3ABCD", "disk0", 0x00);
                               first.insert("path", firstPath);
                               QJsonObject second = sataDisk(model, "W1D3WXYZ", "disk1", 0x74);
                               second.insert("path", secondPath);
                               // The controller's children are replaced by just these two disks.
                               controller->insert("children", QJsonArray{first, second});
                               // The edited controller is a copy held in store, so it is written
                               // back into entries, and entries into the registry.
                               replaceRoot(entries, "AppleAHCIDiskDriver", *controller);
                               r.insert("entries", entries);
                           }},
                          {"volumes", [&](QJsonObject &v) {
                               QJsonArray volumes = v.value("volumes").toArray();
                               // This adds an internal volume on disk1s2 with the shared model and
                               // the second disk's path. The profile's own root volume stays in
                               // the list ahead of it.
                               volumes.append(QJsonObject{{"path", "/Volumes/Archive"},
                                                          {"total", 999000000000.0},
                                                          {"available", 500000000000.0},
                                                          {"description", QJsonObject{{"DAMediaBSDName", "disk1s2"},
                                                                                      {"DADeviceInternal", true},
                                                                                      {"DADeviceModel", model},
                                                                                      {"DADevicePath", secondPath}}}});
                               v.insert("volumes", volumes);
                           }}});
    ASSERT_TRUE(twins.ok()) << qPrintable(twins.error());
    readDisks();
    const AppDelegate &d = AppDelegate::shared();
    ASSERT_EQ(d.diskInfo->hardDriveBsdName, (QStringList{"disk0", "disk1"}));
    ASSERT_EQ(d.diskInfo->hardDriveModel, (QStringList{model, model}));
    EXPECT_EQ(shownStatuses(d), (QStringList{"No Error", "file:///", "Read test failed", "file:///Volumes/Archive/"}));
    restore();
}

// An external disk of the internal disk's model, on a USB mass-storage
// driver whose path the registry does not hold: its group shows its own
// status when it has one (a failing self-test), else none, never disk0's.
TEST(Disk, AnExternalDiskOfTheInternalModelNeverShowsTheInternalStatus)
{
    const QString model = "APPLE HDD ST1000DM003";
    // The same external disk is checked twice: once with a readable self-test, which fails, and
    // once with the read made to fail.
    for (const bool smartReadable : {true, false}) {
        SCOPED_TRACE(smartReadable ? "external status read" : "no external status");
        ProfileVariant external(
            "imac-intel",
            {{"registry",
              [&](QJsonObject &r) {
                  QJsonObject disk = sataDisk(model, "EXT0001", "disk2", 0x74);
                  // The class is changed so the disk is not found as a SATA device. conformsTo
                  // still makes it block storage, and it sits under a new USB root entry whose
                  // path the volume's DADevicePath names.
                  disk.insert("class", "IOSCSIPeripheralDeviceType00");
                  disk.insert("conformsTo", QJsonArray{"IOBlockStorageDevice"});
                  if (!smartReadable) disk.insert("smart", QJsonObject{{"fail", true}});
                  QJsonArray entries = r.value("entries").toArray();
                  entries.append(QJsonObject{{"class", "IOUSBMassStorageDriver"}, {"children", QJsonArray{disk}}});
                  r.insert("entries", entries);
              }},
             {"volumes", [&](QJsonObject &v) {
                  QJsonArray volumes = v.value("volumes").toArray();
                  volumes.append(QJsonObject{
                      {"path", "/Volumes/External"},
                      {"total", 999000000000.0},
                      {"available", 500000000000.0},
                      {"description", QJsonObject{{"DADeviceProtocol", "USB"},
                                                  {"DAMediaBSDName", "disk2s1"},
                                                  {"DADeviceInternal", false},
                                                  {"DADeviceModel", model},
                                                  {"DADevicePath", "IOService:/AppleACPIPlatformExpert/PCI0@0/"
                                                                   "AppleACPIPCI/XHC1@14/IOUSBMassStorageDriver"}}}});
                  v.insert("volumes", volumes);
              }}});
        ASSERT_TRUE(external.ok()) << qPrintable(external.error());
        readDisks();
        const AppDelegate &d = AppDelegate::shared();
        // Only disk0 counts as an internal disk, so the external disk's status must come from its
        // own read or not appear at all.
        ASSERT_EQ(d.diskInfo->hardDriveBsdName, QStringList{"disk0"});
        const QStringList shown = shownStatuses(d);
        const QStringList internal{"No Error", "file:///"};
        const QStringList expected = smartReadable
                                         ? internal + QStringList{"Read test failed", "file:///Volumes/External/"}
                                         : internal + QStringList{"file:///Volumes/External/"};
        EXPECT_EQ(shown, expected);
    }
    restore();
}

// The internal disk's S.M.A.R.T. read fails and an external disk has a
// status: the machine's disk is not judged by another one.
TEST(Disk, NoStatusOfAnInternalDiskIsNotAvailable)
{
    // On the mini, the NVMe disk's read is made to fail and an external SATA disk with status 0x00
    // is added at the registry root.
    ProfileVariant external("macmini-intel", "registry", [](QJsonObject &r) {
        QJsonArray entries = r.value("entries").toArray();
        QList<QJsonObject> store;
        QJsonObject *controller = rootEntry(entries, store, "IONVMeController");
        ASSERT_TRUE(controller);
        QJsonArray children = controller->value("children").toArray();
        QJsonObject disk = children[0].toObject();
        disk.insert("smart", QJsonObject{{"fail", true}});
        children[0] = disk;
        controller->insert("children", children);
        replaceRoot(entries, "IONVMeController", *controller);
        entries.append(sataDisk("External SATA Disk", "EXT0001", "disk2", 0x00));
        r.insert("entries", entries);
    });
    ASSERT_TRUE(external.ok()) << qPrintable(external.error());
    readDisks();
    const AppDelegate &d = AppDelegate::shared();
    // Only the external disk's status is recorded.
    ASSERT_EQ(d.DiskSMART, (QVariantList{QVariantMap{{"disk2", "No Error"}}}));
    ASSERT_EQ(d.diskInfo->hardDriveBsdName, QStringList{"disk0"});
    // judge is given the internal disk names. A status for a disk not among them gives
    // NotAvailable, sets noData, and names the other disk in the note.
    const SmartJudgement j = SmartRules::judge(d.DiskSMART, d.diskInfo->hardDriveBsdName);
    EXPECT_EQ(j.verdict, ItemVerdict::NotAvailable);
    EXPECT_TRUE(j.noData) << "the label says there is no result, it is not left empty";
    EXPECT_TRUE(j.note.contains("disk2")) << qPrintable(j.note);
    restore();
}

// No internal disk is found: the capacity to confirm is the last volume's
// total with its own unit, once.
TEST(Disk, WithoutAnInternalDiskTheCapacityQuestionHasOneUnit)
{
    // Removing the NVMe controller leaves the MacBook Pro with no internal disk.
    ProfileVariant bare("macbookpro-intel-touchbar", "registry",
                        [](QJsonObject &r) { removeRoot(r, "IONVMeController"); });
    ASSERT_TRUE(bare.ok()) << qPrintable(bare.error());
    readDisks();
    const AppDelegate &d = AppDelegate::shared();
    // The nominal capacity falls back to the last volume's total as text, unit included.
    EXPECT_EQ(d.diskInfo->ModelCapacity, QVariantList{"499.96 GB"});
    // Question 2 is the disk capacity. Each number is followed by " GB ", while a text entry such
    // as "499.96 GB" only gets a trailing space, so the unit appears once.
    SystemFacts f{"MacBook Pro (16-inch, 2019)", "MacBookPro16,1", 2019, 42, d.diskInfo->ModelCapacity, "16"};
    EXPECT_EQ(SystemInfoConfirmation::questions(f)[2].accessory, "499.96 GB ");
    f.modelCapacity = {512, 1000};
    EXPECT_EQ(SystemInfoConfirmation::questions(f)[2].accessory, "512 GB 1000 GB ");
    // Nor is its S.M.A.R.T. item judged.
    EXPECT_EQ(SmartRules::judge(d.DiskSMART, d.diskInfo->hardDriveBsdName).verdict, ItemVerdict::NotAvailable);
    restore();
}
