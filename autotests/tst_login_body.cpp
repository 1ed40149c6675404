// The login request body built from the machine's facts.
#include <gtest/gtest.h>
#include "core/base/LoginBody.h"
#include "platform/Camera.h"

namespace {
// The sample has three slot names but only two part numbers, an empty wifiSSID, and no camera, USB
// or disk facts; later tests rely on these gaps.
LoginFacts sampleFacts()
{
    LoginFacts f;
    f.entranceCode = QStringLiteral("abcd12");
    f.bundleId = QStringLiteral("app.corvane.quarrow");
    f.appVersion = QStringLiteral("1.0.0");
    f.serial = QStringLiteral("C02XK0AAJG5H");
    f.uuid = QStringLiteral("UUID-1");
    f.modelID = QStringLiteral("MacBookPro16,1");
    f.processorName = QStringLiteral("Intel(R) Core(TM) i7");
    f.processorCount = 6;
    f.physicalMemoryGiB = QStringLiteral("16");
    f.pageSize = 4096;
    f.resolutionWidth = 3072;
    f.resolutionHeight = 1920;
    f.ppi = 226;
    f.produceYear = 2019;
    f.produceWeek = 45;
    f.dimmSlotNames = {"BANK 0/ChannelA-DIMM0", "BANK 0/ChannelB-DIMM0", "BANK 1/ChannelA-DIMM0"};
    f.dimmPartNumber = {"MT52L1G32D4PG-046", "MT52L1G32D4PG-046"};
    f.dimmManufacturer = {"Micron", "Micron", "Micron"};
    f.dimmSpeeds = {"2667 MHz", "2667 MHz", "2667 MHz"};
    f.dimmTypes = {"LPDDR4", "LPDDR4", "LPDDR4"};
    f.wifiRSSI = -55;
    f.wifiAddress = QStringLiteral("a4:83:e7:00:00:01");
    return f;
}
// Returns RESULT of the first entry whose EXTRA_ID equals id; when none matches, the invalid
// QVariant gives "" from toString and 0 from toInt.
QVariant extraOf(const QVariantList &extras, int id)
{
    for (const QVariant &e : extras)
        if (e.toMap().value("EXTRA_ID").toInt() == id) return e.toMap().value("RESULT");
    return {};
}
}   // namespace

TEST(LoginBody, ScalarFactsAndShape)
{
    const LoginFacts f = sampleFacts();
    const QVariantMap body = LoginBody::build(f);
    // Nine top-level keys in all, among them DEVICE_INFO, EXTRA_INFO and SERIAL_INFO.
    EXPECT_EQ(body.keys().size(), 9);
    EXPECT_EQ(body.value("ENTRANCE_CODE").toString(), "abcd12");
    EXPECT_EQ(body.value("OS").toString(), "OSX");
    // IMEI carries the serial.
    EXPECT_EQ(body.value("IMEI").toString(), f.serial);

    const QVariantMap dev = body.value("DEVICE_INFO").toMap();
    EXPECT_EQ(dev.size(), 18);
    // 16777216 = 16 × 1024 × 1024, from physicalMemoryGiB "16".
    EXPECT_EQ(dev.value("MEMORY_CAPACITY").toLongLong(), 16777216);
    // Width, height and ppi are joined with "*".
    EXPECT_EQ(dev.value("RESOLUTION").toString(), "3072*1920*226");
    // The processor count and " Cores" follow the processor name.
    EXPECT_EQ(dev.value("CPU_MODEL").toString(), "Intel(R) Core(TM) i7 6 Cores");
    EXPECT_EQ(dev.value("MANUFACTURER").toString(), "Apple");
    // No network joined: no address, even though the interface has one.
    EXPECT_EQ(dev.value("WIFI_ADDRESS").toString(), "");
    EXPECT_EQ(dev.value("BLUETOOTH_ADDRESS").toString(), "");

    const QVariantList extras = body.value("EXTRA_INFO").toList();
    EXPECT_EQ(extras.size(), 23);
    // 4194304 matches pageSize 4096 × 1024.
    EXPECT_EQ(extraOf(extras, 52).toLongLong(), 4194304);
    EXPECT_EQ(extraOf(extras, 47).toString(), "");
    EXPECT_EQ(extraOf(extras, 45).toInt(), -55);
    // Year and week are joined as "<year> Week <week>".
    EXPECT_EQ(extraOf(extras, 60).toString(), "2019 Week 45");
    // Display without manufacture facts (only an HDMI screen).
    EXPECT_EQ(extraOf(extras, 83).toString(), " Week ");

    // QVariantMap keys come sorted, so the list is alphabetical.
    EXPECT_EQ(body.value("SERIAL_INFO").toMap().keys(),
              (QStringList{"BATTERY_ID", "FRONT_CAMERA_ID", "SERIAL", "SSD_ID", "UDID"}));
}

TEST(LoginBody, WifiAddressOnlyWithNetworkName)
{
    LoginFacts f = sampleFacts();
    f.wifiSSID = QStringLiteral("Shop");
    EXPECT_EQ(LoginBody::deviceInfo(f).value("WIFI_ADDRESS").toString(), "a4:83:e7:00:00:01");
}

TEST(LoginBody, MemorySlotsFillMissingColumnsWithUnknown)
{
    const LoginFacts f = sampleFacts();
    // One entry per slot name (three); columns shorter than the slot list fill "unknown".
    const QVariantList mem = LoginBody::memorys(f);
    ASSERT_EQ(mem.size(), 3);
    EXPECT_EQ(mem[2].toMap().value("PART_NUMBER").toString(), "unknown");
    EXPECT_EQ(mem[2].toMap().value("SLOTS").toString(), "BANK 1/ChannelA-DIMM0");
    const QVariantMap devs = LoginBody::devices(f);
    // Entries are keyed Memory_<index>; the checks show PRODUCT_ID following the part number and
    // VENDOR_ID the manufacturer.
    EXPECT_EQ(devs.value("Memory_2").toMap().value("PRODUCT_ID").toString(), "unknown");
    EXPECT_EQ(devs.value("Memory_0").toMap().value("VENDOR_ID").toString(), "Micron");
}

TEST(LoginBody, DevicesFromUsbAndCamera)
{
    LoginFacts f = sampleFacts();
    // With no slot names, no Memory_ entries appear in devices.
    f.dimmSlotNames.clear();
    // Entries are keyed by device name, so a later one with the same name replaces an earlier one:
    // the second Hub (productID 3) remains, and NoIds, lacking vendorID, is left out.
    f.usbDevices = {
        QVariantMap{{"deviceName", "Hub"}, {"productID", 1}, {"vendorID", 2}},
        QVariantMap{{"deviceName", "Hub"}, {"productID", 3}, {"vendorID", 4}},
        QVariantMap{{"deviceName", "NoIds"}, {"productID", 5}},
        QVariantMap{{"deviceName", "FaceTime HD Camera"}, {"productID", 9}, {"vendorID", 9}},
    };
    // The camera comes after the USB devices: under the same name it wins.
    f.cameraName = QStringLiteral("FaceTime HD Camera");
    f.cameraModel = QStringLiteral("FaceTime HD Camera VendorID_1452 ProductID_34068");
    const QVariantMap devs = LoginBody::devices(f);
    // Only Hub and the camera remain.
    EXPECT_EQ(devs.size(), 2);
    EXPECT_EQ(devs.value("Hub").toMap().value("PRODUCT_ID").toInt(), 3);
    // VENDOR_ID comes from the cameraModel text, not the USB entry's 9.
    EXPECT_EQ(devs.value("FaceTime HD Camera").toMap().value("VENDOR_ID").toString(), "1452");
}

// The camera's "DEVICES" entry needs "VendorID_" and, after it, "ProductID_";
// both numbers are cut between the markers and trimmed.
TEST(LoginBody, CameraEntryFromModelText)
{
    struct Case {
        const char *model;
        const char *vendor;   // nullptr: no entry
        const char *product;
    };
    // ProductID_ before VendorID_ gives no entry; spaces, tabs and newlines around the numbers are
    // trimmed; hex text is kept as written.
    const Case cases[] = {
        {"UVC Camera VendorID_1452 ProductID_34065", "1452", "34065"},
        {"FaceTime HD Camera VendorID_ 1452 ProductID_ 34068 ", "1452", "34068"},
        {"VendorID_\t0x5ac\n ProductID_0x8514\n", "0x5ac", "0x8514"},
        {"Cam ProductID_1 VendorID_2", nullptr, nullptr},
        {"Cam VendorID_2", nullptr, nullptr},
        {"Cam ProductID_1", nullptr, nullptr},
        {"FaceTime HD Camera", nullptr, nullptr},
        {"", nullptr, nullptr},
    };
    for (const Case &c : cases) {
        LoginFacts f;
        f.cameraName = QStringLiteral("Cam");
        f.cameraModel = QString::fromLatin1(c.model);
        const QVariantMap devs = LoginBody::devices(f);
        // These facts hold no slots or USB devices, so a refused camera leaves devices empty.
        if (!c.vendor) {
            EXPECT_TRUE(devs.isEmpty()) << c.model;
            continue;
        }
        ASSERT_EQ(devs.keys(), QStringList{"Cam"}) << c.model;
        const QVariantMap cam = devs.value("Cam").toMap();
        EXPECT_EQ(cam.value("VENDOR_ID").toString(), QString::fromLatin1(c.vendor)) << c.model;
        EXPECT_EQ(cam.value("PRODUCT_ID").toString(), QString::fromLatin1(c.product)) << c.model;
    }
}

TEST(LoginBody, DiskInfoFollowsSmartEntries)
{
    LoginFacts f = sampleFacts();
    f.hardDriveModel = {"APPLE SSD AP0512M", "Other"};
    f.hardDriveSerialNumber = {"S1"};
    f.hardDriveMediumType = {"Solid State", "Rotational"};
    f.hardDriveBsdName = {"disk0", "disk2"};
    f.diskUtilityCapacity = {500.28};
    // diskSmart lists maps from BSD name to status; one result comes per map naming a known drive:
    // disk0 twice, disk3 matches no drive, and disk2 gets none.
    f.diskSmart = {QVariantMap{{"disk0", "Verified"}}, QVariantMap{{"disk0", "Verified"}}, QVariantMap{{"disk3", "x"}}};
    const QVariantList disks = LoginBody::diskInfo(f);
    ASSERT_EQ(disks.size(), 2);   // disk0 twice, disk2 has no status
    const QVariantMap d0 = disks[0].toMap();
    // Capacity 500.28 is cut to 500.
    EXPECT_EQ(d0.value("CAPACITY").toLongLong(), 500);
    EXPECT_EQ(d0.value("IS_SMART").toString(), "Verified");
    EXPECT_EQ(d0.value("IS_INTERNAL").toInt(), 1);

    // Now disk2 (index 1) is the only result: the serial list has one item, so "unknown"; the
    // capacity list has one, so 0; the medium type comes from index 1.
    f.diskSmart = {QVariantMap{{"disk2", "Failing"}}};
    const QVariantMap d1 = LoginBody::diskInfo(f).value(0).toMap();
    EXPECT_EQ(d1.value("SERIAL").toString(), "unknown");
    EXPECT_EQ(d1.value("CAPACITY").toLongLong(), 0);
    EXPECT_EQ(d1.value("DISK_TYPE").toString(), "Rotational");
}
