// USB, Thunderbolt and keyboard probes over the simulated registry.
#include <gtest/gtest.h>
#include "core/base/AppDelegate.h"
#include "core/base/Settings.h"
#include <QCoreApplication>
#include "core/base/NotificationCenter.h"
#include "hardware/GetSerialPortInfo.h"
#include "platform/sim/MachineProfile.h"
#include "platform/Registry.h"

namespace {
// Reads each record's "deviceName" in order, so comparisons check both which devices were found
// and the order the probes appended them.
QStringList names(const QVariantList &records)
{
    QStringList out;
    for (const QVariant &r : records) out << r.toMap().value("deviceName").toString();
    return out;
}

// The probes append to the shared AppDelegate arrays. Without clearing them, each machine's
// "before" list would begin with the previous machine's devices. KeyboardType goes back to 0, and
// the product ID becomes empty rather than zero.
void resetState()
{
    AppDelegate &a = AppDelegate::shared();
    a.USBdeviceArray.clear();
    a.ThunderboltdeviceArray.clear();
    a.KeyboardType = 0;
    a.KeyboardProductID.reset();
}
}   // namespace

// One row per machine profile: the expected device names after launch, the names added by the
// hot-plug, the keyboard type, and the Thunderbolt records flattened to strings.
struct UsbCase {
    const char *profile;
    QStringList before;   // after the launch probes
    QStringList after;   // after the clock passes 6 s
    int keyboardType;
    QStringList thunderbolt;   // "name/status/mac"
};

TEST(UsbProbe, LaunchProbesAndHotPlugOnEveryShippedMachine)
{
    // On "macmini-intel" the flash disk is already present at launch, so its "after" is empty and
    // no hot-plug post is expected. On "not-a-mac" no Thunderbolt record is made.
    const UsbCase cases[] = {
        {"macbookpro-intel-touchbar",
         {"XHC1", "XHC2", "Apple T2 Bus", "Apple Internal Keyboard / Trackpad", "Touch Bar Display"},
         {"USB Flash Disk"},
         0,
         {"en5/NO/8E:FA:1C:2D:3E:4F", "en6/YES/8E:FA:1C:2D:3E:50", "en7/NO/8E:FA:1C:2D:3E:51",
          "en8/NO/8E:FA:1C:2D:3E:52"}},
        {"macbookair-m1",
         {"usb-drd0", "usb-drd1"},
         {"USB Flash Disk"},
         0,
         {"en1/NO/7A:1B:2C:3D:4E:01", "en2/NO/7A:1B:2C:3D:4E:02"}},
        {"imac-intel",
         {"XHC1", "FaceTime HD Camera (Built-in)", "Magic Keyboard"},
         {"USB Flash Disk"},
         0,
         {"en1/NO/16:E4:AB:CD:EF:01", "en2/NO/16:E4:AB:CD:EF:02"}},
        {"macmini-intel",
         {"XHC1", "Apple T2 Bus", "Apple Keyboard", "USB Flash Disk"},
         {},
         2,
         {"en2/YES/2A:1B:3C:4D:5E:6F", "en3/NO/2A:1B:3C:4D:5E:03", "en4/NO/2A:1B:3C:4D:5E:04",
          "en5/NO/2A:1B:3C:4D:5E:05"}},
        {"not-a-mac", {"XHC", "USB Keyboard"}, {}, 0, {}},
    };
    for (const UsbCase &c : cases) {
        SCOPED_TRACE(c.profile);
        // A manual clock reset to zero makes the 6 s and 60 s advances below exact for every row.
        SimClock::setManual(true);
        SimClock::reset();
        // An ASSERT here ends the whole test, since no later check means anything on a profile
        // that did not load.
        ASSERT_TRUE(MachineProfile::load(QLatin1String(c.profile), nullptr));
        resetState();
        int usbPosts = 0, tbPosts = 0;
        QObject observer;
        NotificationCenter::defaultCenter().addObserver(&observer, "USBdeviceUpdated",
                                                        [&](const QVariantMap &) { ++usbPosts; });
        NotificationCenter::defaultCenter().addObserver(&observer, "ThunderboltDeviceUpdated",
                                                        [&](const QVariantMap &) { ++tbPosts; });
        {
            GetSerialPortInfo probe;
            probe.monitorThunderboltConnection();
            probe.detectUSBwithMatchingDict(RegistryMatch::byClass("AppleUSBHostController"));
            probe.detectUSBwithMatchingDict(RegistryMatch::byClass("IOUSBDevice"));
            GetSerialPortInfo::getHSSPIControllerKeyboard();
            // Delivers the posts and updates the probes queued, before the arrays are read.
            QCoreApplication::processEvents();
            EXPECT_EQ(names(AppDelegate::shared().USBdeviceArray), c.before);
            EXPECT_EQ(AppDelegate::shared().KeyboardType, c.keyboardType);
            QStringList tb;
            for (const QVariant &r : AppDelegate::shared().ThunderboltdeviceArray) {
                const QVariantMap m = r.toMap();
                tb << m.value("interfaceName").toString() + "/" + m.value("connectStatus").toString() + "/"
                          + m.value("macAddress").toString();
            }
            EXPECT_EQ(tb, c.thunderbolt);

            // Only posts that come after the launch probes are counted toward the hot-plug.
            const int postsBefore = usbPosts;
            SimClock::advance(6);
            QCoreApplication::processEvents();
            EXPECT_EQ(names(AppDelegate::shared().USBdeviceArray), c.before + c.after);
            // A hot-plug that adds devices is announced by exactly one "USBdeviceUpdated" post.
            // When nothing is added, there is no post.
            EXPECT_EQ(usbPosts - postsBefore, c.after.isEmpty() ? 0 : 1);
            EXPECT_GE(tbPosts, 1);
        }
        SimClock::advance(60);   // the probe is gone: nothing fires into it
        SimClock::setManual(false);
    }
    // Leaves the shared state empty and the default profile loaded for the tests that run after
    // this one.
    resetState();
    ASSERT_TRUE(MachineProfile::load(QStringLiteral("macbookpro-intel-touchbar"), nullptr));
}

TEST(UsbProbe, RecordsAndKeyboardTypes)
{
    ASSERT_TRUE(MachineProfile::load(QStringLiteral("macbookpro-intel-touchbar"), nullptr));
    // value(0) yields 0 when nothing matches, which is why the ID is checked against 0 before use.
    const RegistryId t2 = Platform::registry().matching(RegistryMatch::byName("Apple T2 Bus")).value(0);
    ASSERT_NE(t2, 0u);
    const QVariantMap rec = GetSerialPortInfo::usbRecord(t2);
    // Record fields are hex strings without zero padding, so vendor 0x05AC reads "0x5ac".
    EXPECT_EQ(rec.value("vendorID").toString(), "0x5ac");
    EXPECT_EQ(rec.value("productID").toString(), "0x8233");
    EXPECT_EQ(rec.value("locationID").toString(), "0x20100000");
    EXPECT_EQ(rec.value("portNum").toString(), "1");
    EXPECT_EQ(rec.value("builtIn").toString(), "YES");
    const RegistryId xhc = Platform::registry().matching(RegistryMatch::byName("XHC1")).value(0);
    EXPECT_EQ(GetSerialPortInfo::usbRecord(xhc).value("builtIn").toString(), "NO");
    // The host controller carries no product ID of its own, so its record reads "0x0".
    EXPECT_EQ(GetSerialPortInfo::usbRecord(xhc).value("productID").toString(), "0x0");

    // The same device matched twice is listed once.
    AppDelegate::shared().USBdeviceArray.clear();
    // Passing the same registry ID twice checks that entries are deduplicated rather than appended
    // blindly.
    GetSerialPortInfo::USBdetectionCtoObjectC({t2, t2});
    EXPECT_EQ(AppDelegate::shared().USBdeviceArray.size(), 1);
    AppDelegate::shared().USBdeviceArray.clear();

    struct Case {
        quint32 vendor, product;
        unsigned type;
    };
    // Neighbouring product IDs map to different types: 0x290 gives 0, 0x291 gives 2 and 0x292
    // gives 1. The mapping is therefore checked per ID, not by range.
    const Case cases[] = {{0x05AC, 0x291, 2}, {0x05AC, 0x292, 1}, {0x05AC, 0x290, 0}, {0x05AC, 0x270, 0},
                          {0x05AC, 0x1FF, 0}, {0x05AC, 0x216, 1}, {0x05AC, 0x20F, 2}};
    for (const Case &c : cases)
        EXPECT_EQ(GetSerialPortInfo::KeyboardTypeFromProductID(c.vendor, c.product), c.type) << c.product;
    // The stored ID is preset to a known value, so any write made by the call with a non-Apple
    // vendor would show up in the check below.
    AppDelegate::shared().KeyboardProductID = 0x20F;
    EXPECT_EQ(GetSerialPortInfo::KeyboardTypeFromProductID(0x046D, 0x291), 0u);
    EXPECT_EQ(AppDelegate::shared().KeyboardProductID.value_or(0), 0x20F);   // not the maker's: unchanged
}
