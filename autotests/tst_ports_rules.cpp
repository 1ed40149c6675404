// The rules of the port and connectivity items, without a window.
#include "core/base/Localized.h"
#include "tests/ports/BluetoothCheck.h"
#include "tests/ports/ChargePortCheck.h"
#include "tests/ports/HdmiCheck.h"
#include "tests/ports/LocationCheck.h"
#include "tests/ports/SdCardCheck.h"
#include "tests/ports/ThunderboltCheck.h"
#include "tests/ports/UsbCheck.h"
#include "tests/ports/WifiCheck.h"
#include "autotests/support/ProfileVariant.h"
#include "platform/Network.h"
#include "platform/Platform.h"
#include "platform/Screens.h"
#include "platform/WifiClient.h"
#include "platform/sim/MachineProfile.h"
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonArray>
#include <cmath>
#include <gtest/gtest.h>

namespace {
// One device record as deviceEvent takes it: a name, a location ID string, and builtIn as the
// string YES or NO.
QVariantMap usb(const char *location, bool builtIn = false)
{
    return {{"deviceName", "dev"}, {"locationID", location}, {"builtIn", builtIn ? "YES" : "NO"}};
}
}   // namespace

// portCount adds the two kinds and, from a USB volume, takes one off: 2 + 4 = 6; 2 + 0 - 1 = 1; 16
// + 16 = 32; an empty description gives 0, or -1 from a volume.
TEST(UsbRules, PortCountFromTheDescription)
{
    struct Case {
        QVariantMap info;
        bool inUsb;
        int expected;
    } cases[] = {
        {{{"USB_TYPEA", 2}, {"USB_TYPEC", 4}}, false, 6},
        {{{"USB_TYPEA", 2}, {"USB_TYPEC", 0}}, true, 1},   // the stick's port is not counted
        {{{"USB_TYPEA", 16}, {"USB_TYPEC", 16}}, false, 32},
        {{}, false, 0},
        {{}, true, -1},
    };
    for (const Case &c : cases) EXPECT_EQ(UsbCheck::portCount(c.info, c.inUsb), c.expected);
}

// Counts as the service's machine description brings them: one outside 0 to
// 16, or no whole number, is a bad value, never a wrapped-round count.
TEST(UsbRules, ACountOutsideZeroToSixteenIsABadValue)
{
    // Each reply gives USB-A too large for int (1e12, or 2147483648, one past the largest 32-bit
    // int), above 16, negative, fractional, a string, null or an array.
    for (const char *reply : {R"({"USB_TYPEA": 1e12, "USB_TYPEC": 2})", R"({"USB_TYPEA": 2147483648, "USB_TYPEC": 2})",
                              R"({"USB_TYPEA": 17, "USB_TYPEC": 2})", R"({"USB_TYPEA": -1, "USB_TYPEC": 2})",
                              R"({"USB_TYPEA": 2.5, "USB_TYPEC": 2})", R"({"USB_TYPEA": "many", "USB_TYPEC": 2})",
                              R"({"USB_TYPEA": null, "USB_TYPEC": 2})", R"({"USB_TYPEA": [2], "USB_TYPEC": 2})"}) {
        SCOPED_TRACE(reply);
        const QVariantMap info = QJsonDocument::fromJson(reply).object().toVariantMap();
        // A bad kind empties both the total and that kind's own count, and the hint shows ? for
        // that kind only.
        EXPECT_FALSE(UsbCheck::portCount(info, false).has_value());
        EXPECT_FALSE(UsbCheck::kindCount(info, "USB_TYPEA").has_value());
        EXPECT_EQ(UsbCheck::hint(info),
                  QStringLiteral("%1: ?     %2: 2").arg(Localized::text("USB_TYPE_A"), Localized::text("USB_TYPE_C")));
    }
    // The same JSON route with whole counts in range gives 2 + 4 = 6 and both numbers in the hint.
    const QVariantMap good = QJsonDocument::fromJson(R"({"USB_TYPEA": 2, "USB_TYPEC": 4})").object().toVariantMap();
    EXPECT_EQ(UsbCheck::portCount(good, false), 6);
    EXPECT_EQ(UsbCheck::hint(good),
              QStringLiteral("%1: 2     %2: 4").arg(Localized::text("USB_TYPE_A"), Localized::text("USB_TYPE_C")));
}

// The root keeps the location through its first port digit and zeroes what follows: 0x14120000,
// behind a hub, becomes 0x14100000, and the seven-digit 0x1120000 becomes 0x1100000.
TEST(UsbRules, RootPortOfALocation)
{
    EXPECT_EQ(UsbCheck::rootPort("0x14100000"), "0x14100000");
    EXPECT_EQ(UsbCheck::rootPort("0x14120000"), "0x14100000");   // behind a hub on port 1
    EXPECT_EQ(UsbCheck::rootPort("0x1000000"), "0x1000000");
    EXPECT_EQ(UsbCheck::rootPort("0x1120000"), "0x1100000");
}

TEST(UsbRules, TwoPortsOneAfterTheOtherPassWithTheInsertSheetBetween)
{
    UsbCheck c;
    // Two ports to find.
    c.reset(2);
    QVariantList devices{usb("0x14100000")};
    // The first device gives no verdict, asks for another port and restarts the countdown.
    UsbCheck::Step s = c.deviceEvent(devices, true, ItemStatus::NotDone);
    EXPECT_EQ(s.verdict, ItemVerdict::None);
    EXPECT_EQ(s.sheet, UsbCheck::Sheet::InsertAnother);
    EXPECT_TRUE(s.restartCountdown);
    // The same port again: a repeat.
    s = c.deviceEvent(devices, true, ItemStatus::NotDone);
    EXPECT_EQ(s.sheet, UsbCheck::Sheet::RepeatWarning);
    // The repeat is also written to the step's log.
    EXPECT_TRUE(s.log.contains("USB Repeat Warning"));
    // A second device on a distinct root port makes two of two, and the event passes.
    devices << usb("0x14200000");
    s = c.deviceEvent(devices, true, ItemStatus::NotDone);
    EXPECT_EQ(s.verdict, ItemVerdict::Pass);
}

TEST(UsbRules, EventsThatCountNothing)
{
    struct Case {
        const char *what;
        int portCount;
        QVariantList devices;
        bool testing;
        ItemStatus row;
        bool restart;
    } cases[] = {
        {"idle", 1, {usb("0x14100000")}, false, ItemStatus::NotDone, false},
        {"row already reported", 1, {usb("0x14100000")}, true, ItemStatus::Failed, true},
        {"built-in device with no ports to find", 0, {usb("0x14100000", true)}, true, ItemStatus::NotDone, true},
        {"no ports from a USB volume", -1, {usb("0x14100000")}, true, ItemStatus::NotDone, true},
    };
    // None of these counts a port: idle, a row already reported, a built-in device, or a port
    // count of 0 or -1; every case but idle restarts the countdown, and none asks for another
    // port.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        UsbCheck check;
        check.reset(c.portCount);
        const UsbCheck::Step s = check.deviceEvent(c.devices, c.testing, c.row);
        EXPECT_EQ(s.verdict, ItemVerdict::None);
        EXPECT_EQ(s.restartCountdown, c.restart);
        EXPECT_NE(s.sheet, UsbCheck::Sheet::InsertAnother);
    }
}

TEST(UsbRules, AHubOnTheLastPortCountsAsThatPortAndPasses)
{
    UsbCheck c;
    c.reset(2);
    // The first event records root 0x14100000.
    c.deviceEvent({usb("0x14100000")}, true, ItemStatus::NotDone);
    // The hub and two devices behind it arrive in one event.
    const UsbCheck::Step s = c.deviceEvent({usb("0x14100000"), usb("0x14200000"), usb("0x14210000"), usb("0x14220000")},
                                           true, ItemStatus::NotDone);
    // The hub at 0x14200000 and the devices behind it at 0x14210000 and 0x14220000 share one root,
    // so the event adds a single port and the second of two passes.
    EXPECT_EQ(s.verdict, ItemVerdict::Pass);
    EXPECT_EQ(c.ports(), (QStringList{"0x14100000", "0x14200000"}));
}

TEST(ChargePortRules, EachEstimateGivesItsTextAndOnlyExternalPowerPasses)
{
    const QVariantMap adapter{{"Watts", 96}};
    struct Case {
        double estimate;
        std::optional<QVariantMap> details;
        ItemVerdict verdict;
        QString label;
        bool log;
    } cases[] = {
        {-2.0, adapter, ItemVerdict::Pass, Localized::text("connected_to_outlet"), true},
        {-2.0, std::nullopt, ItemVerdict::Pass, Localized::text("connected_to_outlet"), false},
        {-1.0, adapter, ItemVerdict::None, Localized::text("time_remaining_unknown_recently_unplugged"), false},
        {5400, std::nullopt, ItemVerdict::None,
         Localized::text("on_battery_time_remaining") + " 90 " + Localized::text("Minute"), false},
    };
    // An estimate of -2 passes with or without adapter details, and only details produce an exam
    // log; -1 shows recently unplugged; 5400 seconds shows as 90 minutes.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.estimate);
        const ChargePortCheck::Poll p = ChargePortCheck::poll(c.estimate, c.details, true);
        EXPECT_EQ(p.verdict, c.verdict);
        EXPECT_EQ(p.label, c.label);
        EXPECT_EQ(p.examLogDetails.has_value(), c.log);
    }
    // With its last argument false, even -2 gives no verdict.
    EXPECT_EQ(ChargePortCheck::poll(-2.0, adapter, false).verdict, ItemVerdict::None);
}

TEST(HdmiRules, RowsFromScreensAndTheirDisplayConnections)
{
    ScreenInfo builtIn{1, {3072, 1920}, {345, 215}, 2, 1552, 41277, true};
    ScreenInfo external{2, {1920, 1080}, {527, 296}, 1, 4268, 41084, false};
    ScreenInfo unmatched{3, {1280, 800}, {300, 190}, 1, 1, 2, false};
    const QList<QVariantMap> connections{
        {{"DisplayVendorID", 1552},
         {"DisplayProductID", 41277},
         {"IODisplayIsHDMISink", 0},
         {"DisplayProductName", QVariantMap{{"en_US", "Color LCD"}}}},
        {{"DisplayVendorID", 4268}, {"DisplayProductID", 41084}, {"IODisplayIsHDMISink", 1}},
    };
    // Screens are paired with connections by vendor and product ID; the third screen matches none
    // and gets no row.
    const QList<QVariantMap> rows = HdmiCheck::rows({builtIn, external, unmatched}, connections, {226, 3072, 1920});
    ASSERT_EQ(rows.size(), 2);   // a screen without a connection gets no row
    // The first row takes its name from the en_US product name, and its PPI and width from the
    // third argument {226, 3072, 1920}; a connection with no name gives Unknown.
    EXPECT_EQ(rows[0].value("Display Name").toString(), "Color LCD");
    EXPECT_EQ(rows[0].value("Is HDMI").toString(), "NO");
    EXPECT_EQ(rows[0].value("PPI").toDouble(), 226);
    EXPECT_EQ(rows[0].value("Resolution Width").toDouble(), 3072);
    EXPECT_EQ(rows[1].value("Display Name").toString(), "Unknown");
    EXPECT_EQ(rows[1].value("Is HDMI").toString(), "YES");
    // The external 1920x1080 screen is reported doubled as 3840x2160, and its PPI is 3840 / 527 mm
    // x 25.4 (as a float), about 185.08.
    EXPECT_EQ(rows[1].value("Resolution Width").toDouble(), 3840);
    EXPECT_EQ(rows[1].value("Resolution Height").toDouble(), 2160);
    EXPECT_DOUBLE_EQ(rows[1].value("PPI").toDouble(), 3840.0 / 527 * 25.399999618530273);
    EXPECT_NEAR(rows[1].value("PPI").toDouble(), 185.0778, 1e-4);
    // A YES row passes unless the pass has already been sent; the built-in row alone, with NO,
    // gives no verdict.
    EXPECT_EQ(HdmiCheck::verdict(rows, false), ItemVerdict::Pass);
    EXPECT_EQ(HdmiCheck::verdict(rows, true), ItemVerdict::None) << "the pass is sent once";
    EXPECT_EQ(HdmiCheck::verdict({rows[0]}, false), ItemVerdict::None);
}

TEST(HdmiRules, AWidthOfZeroMillimetresGivesNoInfiniteDensity)
{
    ScreenInfo main{1, {2560, 1600}, {286, 179}, 2, 1, 1, true};
    ScreenInfo noSize{2, {1920, 1080}, {0, 0}, 1, 2, 2, false};
    // A 0 mm width would make the division infinite; the row reports PPI 0 instead.
    const QVariantMap r = HdmiCheck::row(noSize, false, main.backingScaleFactor, {}, {{"IODisplayIsHDMISink", 1}});
    EXPECT_TRUE(std::isfinite(r.value("PPI").toDouble()));
    EXPECT_EQ(r.value("PPI").toDouble(), 0);
}

TEST(SdCardRules, RegistryFactsThatMeanACard)
{
    // A description with no SD_CARD key counts as having a slot; only 0 says none.
    EXPECT_TRUE(SdCardCheck::hasSlot({}));
    EXPECT_TRUE(SdCardCheck::hasSlot({{"SD_CARD", 1}}));
    EXPECT_FALSE(SdCardCheck::hasSlot({{"SD_CARD", 0}}));

    // port-status 0 or 1 as a number means a card; 2, a missing key or the string "1" do not.
    EXPECT_FALSE(SdCardCheck::readerPortHasCard({})) << "a missing port-status is not a card";
    EXPECT_FALSE(SdCardCheck::readerPortHasCard({{"port-status", 2}}));
    EXPECT_TRUE(SdCardCheck::readerPortHasCard({{"port-status", 1}}));
    EXPECT_TRUE(SdCardCheck::readerPortHasCard({{"port-status", 0}}));
    EXPECT_FALSE(SdCardCheck::readerPortHasCard({{"port-status", "1"}}));

    // Card Present means a card when it is 1 or true, not when it is 0 or absent.
    EXPECT_TRUE(SdCardCheck::sdxcChildHasCard({{"Card Present", 1}}));
    EXPECT_TRUE(SdCardCheck::sdxcChildHasCard({{"Card Present", true}}));
    EXPECT_FALSE(SdCardCheck::sdxcChildHasCard({{"Card Present", 0}}));
    EXPECT_FALSE(SdCardCheck::sdxcChildHasCard({}));

    // A listed card reader counts only when built in.
    EXPECT_TRUE(SdCardCheck::usbCardReaderListed({QVariantMap{{"deviceName", "Card Reader"}, {"builtIn", "YES"}}}));
    EXPECT_FALSE(SdCardCheck::usbCardReaderListed({QVariantMap{{"deviceName", "Card Reader"}, {"builtIn", "NO"}}}));
}

TEST(ThunderboltRules, DistinctLinkedLocationsPassAtTheInterfaceCount)
{
    ThunderboltCheck c;
    // A location counts once linked: status 1 does not count, 3 does, and a repeat is recorded
    // once; location 2 with no status makes two of two and passes.
    EXPECT_EQ(c.port({{"IOLocation", "1"}, {"IOLinkStatus", 1}}, 2), ItemVerdict::None);
    EXPECT_EQ(c.port({{"IOLocation", "1"}, {"IOLinkStatus", 3}}, 2), ItemVerdict::None);
    EXPECT_EQ(c.port({{"IOLocation", "1"}, {"IOLinkStatus", 3}}, 2), ItemVerdict::None) << "recorded once";
    EXPECT_EQ(c.port({{"IOLocation", "2"}}, 2), ItemVerdict::Pass) << "no link status counts as linked";
    // reset clears the recorded locations, so location 2 alone is one of two; an interface count
    // of 0 never passes.
    c.reset();
    EXPECT_EQ(c.port({{"IOLocation", "2"}}, 2), ItemVerdict::None) << "a restart starts from nothing";
    EXPECT_EQ(c.locations().size(), 1);
    ThunderboltCheck none;
    EXPECT_EQ(none.port({{"IOLocation", "1"}}, 0), ItemVerdict::None);
}

TEST(BluetoothRules, ConnectedPairedDevicesAreListedOnceAndTheListDecides)
{
    BluetoothCheck c;
    c.reset();
    EXPECT_EQ(c.verdict(true, ItemStatus::NotDone), ItemVerdict::None);
    const QList<PairedBluetoothDevice> paired{{"Magic Mouse", "04-4b", true}, {"AirPods", "a8-51", false}};
    // paired returns whether the list grew, and adds only connected devices, so AirPods is left
    // out.
    EXPECT_TRUE(c.paired(paired));
    EXPECT_FALSE(c.paired(paired)) << "a connected device is not added again at every tick";
    EXPECT_EQ(c.names(), QStringList{"Magic Mouse"});
    // The list decides: a pass while testing with the row not done, nothing when the row has
    // passed or while idle.
    EXPECT_EQ(c.verdict(true, ItemStatus::NotDone), ItemVerdict::Pass);
    EXPECT_EQ(c.verdict(true, ItemStatus::Passed), ItemVerdict::None);
    EXPECT_EQ(c.verdict(false, ItemStatus::NotDone), ItemVerdict::None) << "no pass while idle";
    // Inquiry names go before the paired ones, again once each; a nameless device is listed by its
    // address.
    EXPECT_TRUE(c.inquiryList({"Operator iPhone"}));
    EXPECT_FALSE(c.inquiryList({"Operator iPhone"}));
    EXPECT_EQ(c.names(), (QStringList{"Operator iPhone", "Magic Mouse"}));
    EXPECT_TRUE(c.paired({{QString(), "f4-5c", true}}));
    EXPECT_EQ(c.names().last(), "f4-5c") << "a nameless device by its address";
}

TEST(WifiRules, OnlyARoutableAddressOfTheWifiInterfaceIsChosen)
{
    const InterfaceAddress lo{"lo0", true, 4, "127.0.0.1"};
    const InterfaceAddress en0v4{"en0", true, 4, "192.168.1.2"}, en0v6{"en0", true, 6, "2001:db8::2"};
    const InterfaceAddress en0local{"en0", true, 6, "fe80::1"}, en0auto{"en0", true, 4, "169.254.7.9"};
    const InterfaceAddress cell{"pdp_ip0", true, 4, "10.0.0.9"}, en1{"en1", true, 4, "192.168.2.3"};
    const InterfaceAddress awdl{"awdl0", true, 6, "fe80::a8bb:ccff:fedd:eeff"},
        bridge{"bridge0", true, 4, "169.254.3.4"};
    const InterfaceAddress down{"en0", false, 4, "192.168.9.9"};
    struct Case {
        const char *what;
        QList<InterfaceAddress> list;
        QString wifi;
        bool v4;
        QString expected;
    } cases[] = {
        {"IPv4 preferred", {en0v6, en0v4, cell}, "en0", true, "192.168.1.2"},
        {"IPv6 preferred", {en0v6, en0v4}, "en0", false, "2001:db8::2"},
        {"the other family when the preferred has none", {en0v6, lo}, "en0", true, "2001:db8::2"},
        {"link-local addresses are not routable", {en0local, en0auto, awdl, bridge}, "en0", true, "0.0.0.0"},
        {"no other interface stands in for Wi-Fi", {lo, awdl, bridge, cell, en1, down}, "en0", true, "0.0.0.0"},
        {"the interface that carries Wi-Fi", {en0v4, en1}, "en1", true, "192.168.2.3"},
        {"en0 when the system names none", {en1, en0v4}, "", true, "192.168.1.2"},
        {"a later routable address replaces the earlier",
         {en0v4, {"en0", true, 4, "192.168.1.5"}, en0auto},
         "en0",
         true,
         "192.168.1.5"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(WifiCheck::chooseAddress(c.list, c.wifi, c.v4), c.expected);
    }
    // Keys are interface/family, and the down address is left out.
    EXPECT_EQ(WifiCheck::addresses({en0v4, en0v6, down}).keys(), (QStringList{"en0/ipv4", "en0/ipv6"}));
    // Empty, unspecified, loopback, multicast, broadcast and unparsable addresses are all not
    // routable.
    for (const char *bad : {"", "0.0.0.0", "::", "::1", "127.0.0.1", "224.0.0.1", "255.255.255.255", "not an address"})
        EXPECT_FALSE(WifiCheck::isRoutable(QLatin1String(bad))) << bad;
}

// A Mac whose Wi-Fi interface has no address yet, with awdl0 and bridge0 up
// as real Macs have them: the item sends "0.0.0.0", not their addresses.
TEST(WifiRules, AnotherInterfacesAddressIsNeverSent)
{
    // The variant leaves only loopback and link-local addresses, so no routable address exists on
    // any interface.
    ProfileVariant noAddress("macbookpro-intel-touchbar", "wifi", [](QJsonObject &w) {
        w.insert(
            "addresses",
            QJsonArray{QJsonObject{{"interface", "lo0"}, {"family", 4}, {"address", "127.0.0.1"}},
                       QJsonObject{{"interface", "awdl0"}, {"family", 6}, {"address", "fe80::a8bb:ccff:fedd:eeff"}},
                       QJsonObject{{"interface", "bridge0"}, {"family", 4}, {"address", "169.254.3.4"}},
                       QJsonObject{{"interface", "en0"}, {"family", 6}, {"address", "fe80::1c2a:3bff:fe4d:5e6f"}}});
    });
    ASSERT_TRUE(noAddress.ok()) << qPrintable(noAddress.error());
    const WifiCheck::Read r =
        WifiCheck::read(Platform::network(), Platform::find<WifiClient>(), QStringLiteral("localhost"), -100, 1);
    // The Mac still counts as joined, and the address sent is 0.0.0.0.
    ASSERT_TRUE(r.joined);
    EXPECT_EQ(r.ipAddress, "0.0.0.0");

    // The Mac mini's Wi-Fi is on en1, its en0 (Ethernet) is down.
    ASSERT_TRUE(MachineProfile::load(QStringLiteral("macmini-intel"), nullptr));
    // On the Mac mini profile the address comes from en1.
    EXPECT_EQ(WifiCheck::read(Platform::network(), Platform::find<WifiClient>(), QStringLiteral("localhost"), -100, 1)
                  .ipAddress,
              "192.168.20.34");
    // The default profile is loaded again for the tests that follow.
    ASSERT_TRUE(MachineProfile::load(QStringLiteral("macbookpro-intel-touchbar"), nullptr));
}

TEST(WifiRules, ExtrasInWireOrderAndTheVerdict)
{
    WifiCheck::Read r;
    r.joined = true;
    r.ssid = "ShopFloor";
    r.ipAddress = "192.168.1.2";
    r.transmitRate = 866.0;
    r.transmitPower = 20;
    r.rssi = -100;
    r.flags = ReachabilityReachable;
    const QVariantList extras = WifiCheck::extras(r);
    QList<int> ids;
    for (const QVariant &e : extras) ids << e.toMap().value("EXTRA_ID").toInt();
    // Six extras in a fixed ID order: the third reads unknown when there is no hardware address,
    // the fourth is the transmit rate and the last is the RSSI.
    EXPECT_EQ(ids, (QList<int>{47, 15, 70, 71, 72, 45}));
    EXPECT_EQ(extras[2].toMap().value("RESULT").toString(), "unknown") << "no hardware address";
    EXPECT_EQ(extras[3].toMap().value("RESULT").toDouble(), 866.0);
    EXPECT_EQ(extras[5].toMap().value("RESULT").toInt(), -100);

    struct Case {
        int rssi;
        std::optional<quint32> flags;
        bool joined;
        ItemVerdict verdict;
        WifiCheck::Reason reason;
    } cases[] = {
        {-100, ReachabilityReachable, true, ItemVerdict::Pass, WifiCheck::Reason::None},
        {-101, ReachabilityReachable, true, ItemVerdict::Fail, WifiCheck::Reason::WeakSignal},
        {-50, ReachabilityReachable | ReachabilityConnectionRequired, true, ItemVerdict::Fail,
         WifiCheck::Reason::NotReachable},
        {-50, 0u, true, ItemVerdict::Fail, WifiCheck::Reason::NotReachable},
        {-50, std::nullopt, true, ItemVerdict::Fail, WifiCheck::Reason::NotReachable},
        {-50, ReachabilityReachable, false, ItemVerdict::None, WifiCheck::Reason::NotJoined},
    };
    for (const Case &c : cases) {
        r.rssi = c.rssi;
        r.flags = c.flags;
        r.joined = c.joined;
        // At a threshold of -100, RSSI -100 passes and -101 fails as weak; reachability needs the
        // reachable flag without connection-required, and zero or missing flags fail; not joined
        // gives no verdict.
        const WifiCheck::Verdict v = WifiCheck::verdict(r, -100.0);
        EXPECT_EQ(v.verdict, c.verdict) << c.rssi;
        EXPECT_EQ(v.reason, c.reason) << c.rssi;
    }
}

TEST(LocationRules, AddressTextOfTheLastPlacemark)
{
    Placemark named{"JP",      "Japan",      "100-0005",      "Tokyo",  "Tama",
                    "Chiyoda", "Marunouchi", "Tokyo Station", "Street", "1"};
    Placemark street = named;
    street.name = QString();
    Placemark sparse;
    sparse.country = "Japan";
    sparse.locality = "Chiyoda";
    // Only the last placemark is used: parts are joined by spaces with some pairs run together,
    // and the name stands in for street and number when present.
    EXPECT_EQ(LocationCheck::addressText({named}), "JP Japan 100-0005 TokyoTama ChiyodaMarunouchi Tokyo Station");
    EXPECT_EQ(LocationCheck::addressText({named, street}), "JP Japan 100-0005 TokyoTama ChiyodaMarunouchi Street1");
    // An empty first part leaves a leading space; an empty list gives "".
    EXPECT_EQ(LocationCheck::addressText({sparse}), " Japan Chiyoda");
    EXPECT_EQ(LocationCheck::addressText({}), "");
    // Only Restricted and Denied count as permission denied.
    EXPECT_FALSE(LocationCheck::permissionDenied(LocationManager::NotDetermined));
    EXPECT_TRUE(LocationCheck::permissionDenied(LocationManager::Restricted));
    EXPECT_TRUE(LocationCheck::permissionDenied(LocationManager::Denied));
    EXPECT_FALSE(LocationCheck::permissionDenied(LocationManager::AuthorizedAlways));
}
