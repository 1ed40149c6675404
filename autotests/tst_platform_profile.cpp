// Machine profiles and the simulated clock.
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include "core/base/Settings.h"
#include "platform/sim/MachineProfile.h"
#include "autotests/support/ProfileVariant.h"
#include <QJsonArray>

TEST(MachineProfile, EveryShippedProfileLoads)
{
    // Each subdirectory of resourceDir/profiles is a profile, and its directory name is what load
    // takes.
    const QDir dir(Settings::instance().resourceDir + QStringLiteral("/profiles"));
    const QStringList names = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_FALSE(names.isEmpty());
    for (const QString &n : names) {
        QString error;
        // After each successful load, current() must report that name and a non-empty description.
        EXPECT_TRUE(MachineProfile::load(n, &error)) << qPrintable(n) << ": " << qPrintable(error);
        EXPECT_EQ(MachineProfile::current().name(), n);
        EXPECT_FALSE(MachineProfile::current().description().isEmpty()) << qPrintable(n);
    }
    // current() is shared by every test in the process, so a known profile is left loaded for the
    // tests that follow.
    ASSERT_TRUE(MachineProfile::load(QStringLiteral("macbookpro-intel-touchbar"), nullptr));
}

TEST(MachineProfile, BadProfilesLeaveCurrentAloneAndFilesStayInside)
{
    // This is the profile that every failed load below must leave in place.
    ASSERT_TRUE(MachineProfile::load(QStringLiteral("macbookpro-intel-touchbar"), nullptr));
    QTemporaryDir tmp;
    QDir(tmp.path()).mkpath(QStringLiteral("broken"));
    QFile f(tmp.path() + QStringLiteral("/broken/profile.json"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The JSON is cut off mid-object, so parsing it must fail with an error message.
    f.write("{ \"name\": ");
    f.close();
    QString error;
    EXPECT_FALSE(MachineProfile::load(tmp.path() + QStringLiteral("/broken"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(MachineProfile::load(QStringLiteral("no-such-machine"), &error));
    // A name that climbs out of the profiles directory is refused, even though it leads to a real
    // profile.
    EXPECT_FALSE(MachineProfile::load(QStringLiteral("../profiles/macbookpro-intel-touchbar"), &error));
    EXPECT_EQ(MachineProfile::current().name(), QStringLiteral("macbookpro-intel-touchbar"));

    const MachineProfile &p = MachineProfile::current();
    EXPECT_TRUE(p.section(QStringLiteral("no-such-section")).isNull());
    // file() resolves names inside the profile's own directory; a relative path leading out of it
    // and an absolute path both give an empty result.
    EXPECT_FALSE(p.file(QStringLiteral("profile.json")).isEmpty());
    EXPECT_TRUE(p.file(QStringLiteral("../../strings/en.json")).isEmpty());
    EXPECT_TRUE(p.file(QStringLiteral("/etc/passwd")).isEmpty());
}

// Values of the wrong type or range in a copy of a shipped profile: each
// would read as a working part (a status "abc" as no error, "strong" as
// 0 dBm, "soon" as external power), so the profile is refused with a reason
// naming the value.
TEST(MachineProfile, AValueOfTheWrongTypeOrRangeIsAProfileError)
{
    // smart rewrites the compact JSON text, swapping the smart object that names a smartctl file
    // for one holding only selfTestStatus, so it changes the section only when the shipped
    // registry holds that exact compact text.
    const auto smart = [](const QJsonValue &status) {
        return [status](QJsonObject &r) {
            QByteArray json = QJsonDocument(r).toJson(QJsonDocument::Compact);
            json.replace("\"smart\":{\"smartctl\":\"smartctl-disk0.txt\"}",
                         "\"smart\":"
                             + QJsonDocument(QJsonObject{{"selfTestStatus", status}}).toJson(QJsonDocument::Compact));
            r = QJsonDocument::fromJson(json).object();
        };
    };
    const auto set = [](const char *key, const QJsonValue &v) {
        return [key, v](QJsonObject &o) { o.insert(QLatin1String(key), v); };
    };
    // properties is copied out, changed and inserted back, because toObject returns a copy and
    // editing it alone would leave the section unchanged.
    const auto battery = [](const char *key, const QJsonValue &v) {
        return [key, v](QJsonObject &b) {
            QJsonObject p = b.value("properties").toObject();
            p.insert(QLatin1String(key), v);
            b.insert("properties", p);
        };
    };
    // Each case names the section to edit, the change to make, and text the error must contain: a
    // key path such as timeline[0].rssi or a file-qualified one such as wifi.json: interface.
    // Ranges are probed at their edges: selfTestStatus 256 and -1, fanCount 11 and -2147483649
    // (one below the 32-bit minimum), latitude 91, brightness 1.5, fanLoadFraction 2 and
    // frameInterval 0 are all refused.
    const struct {
        const char *section;
        std::function<void(QJsonObject &)> change;
        const char *named;
    } cases[] = {
        {"registry", smart("abc"), "selfTestStatus"},
        {"registry", smart(256), "selfTestStatus"},
        {"registry", smart(-1), "selfTestStatus"},
        {"wifi", set("rssi", "strong"), "rssi"},
        {"wifi", set("rssi", 12.5), "rssi"},
        {"wifi", set("reachability", -1), "reachability"},
        {"wifi", set("reachability", 1e20), "reachability"},
        {"wifi", set("timeline", QJsonArray{QJsonObject{{"at", 5}, {"rssi", "weak"}}}), "timeline[0].rssi"},
        {"wifi", set("networks", QJsonArray{QJsonObject{{"ssid", "Shop"}, {"rssi", true}}}), "networks[0].rssi"},
        {"adapter", set("estimate", "soon"), "estimate"},
        {"adapter", set("estimate", -3), "estimate"},
        {"adapter", set("timeline", QJsonArray{QJsonObject{{"at", 30}, {"estimate", "later"}}}),
         "timeline[0].estimate"},
        {"brightness", set("initial", "dim"), "initial"},
        {"brightness", set("initial", 1.5), "initial"},
        {"brightness", set("values", QJsonArray{QJsonObject{{"at", 1}, {"value", "dim"}}}), "values[0].value"},
        // Every other value the simulated Mac reads, by its meaning.
        {"wifi", set("interface", 5), "wifi.json: interface"},
        {"wifi", set("interface", "en0; reboot"), "wifi.json: interface"},
        {"wifi", set("timeline", QJsonArray{QJsonObject{{"at", 5}, {"interface", "Wi-Fi"}}}), "timeline[0].interface"},
        {"adapter", set("estimate", 1e308), "adapter.json: estimate"},
        {"profile", set("fanCount", "2"), "profile.json: fanCount"},
        {"profile", set("fanCount", -2147483649.0), "profile.json: fanCount"},
        {"profile", set("fanCount", 11), "profile.json: fanCount"},
        {"profile", set("hasBattery", "no"), "profile.json: hasBattery"},
        {"battery", battery("MaxCapacity", -2147483649.0), "battery.json: properties.MaxCapacity"},
        {"battery", battery("MaxCapacity", 1e308), "battery.json: properties.MaxCapacity"},
        {"battery", set("timeline", QJsonArray{QJsonObject{{"at", 5}, {"set", QJsonObject{{"IsCharging", 1}}}}}),
         "timeline[0].set.IsCharging"},
        {"audio", set("volume", 1e308), "audio.json: volume"},
        {"camera", set("authorization", "3"), "camera.json: authorization"},
        {"camera", set("frameInterval", 0), "camera.json: frameInterval"},
        {"location", set("latitude", 91), "location.json: latitude"},
        {"input", set("LeftClick", QJsonArray{QJsonObject{{"at", 0.3}, {"mouse", "middle"}}}), "LeftClick[0].mouse"},
        {"input", set("FiveFingerTouch", QJsonArray{QJsonObject{{"touch", "began"}, {"fingers", 1e9}}}),
         "FiveFingerTouch[0].fingers"},
        {"scripts", set("Script.sh", QJsonObject{{"status", 1e10}}), "scripts.json: \"Script.sh\".status"},
        {"smc", set("thermal", QJsonObject{{"fanLoadFraction", 2}}), "smc.json: thermal.fanLoadFraction"},
        {"bluetooth", set("en0Address", true), "bluetooth.json: en0Address"},
        {"volumes", set("volumes", QJsonArray{QJsonObject{{"path", "/"}, {"total", -1}}}), "volumes[0].total"},
        {"registry", set("entries", QJsonArray{QJsonObject{{"class", "IOMedia"}, {"removeAt", "later"}}}),
         "entries[0].removeAt"},
    };
    // A different profile is loaded first, so each refused variant can be seen to leave imac-intel
    // current instead of replacing it.
    ASSERT_TRUE(MachineProfile::load(QStringLiteral("imac-intel"), nullptr));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.named);
        ProfileVariant wrong("macbookpro-intel-touchbar", QLatin1String(c.section), c.change);
        EXPECT_FALSE(wrong.ok());
        EXPECT_TRUE(wrong.error().contains(QLatin1String(c.named))) << qPrintable(wrong.error());
        EXPECT_EQ(MachineProfile::current().name(), "imac-intel") << "the loaded profile stays";
    }
    // Values in range still load: null flags (unreadable), a removed field in a timeline.
    ProfileVariant fine("macbookpro-intel-touchbar", "wifi", [](QJsonObject &w) {
        // Null is accepted both for reachability and for a field inside a timeline entry.
        w.insert("reachability", QJsonValue::Null);
        w.insert("timeline", QJsonArray{QJsonObject{{"at", 600}, {"rssi", QJsonValue::Null}}});
    });
    EXPECT_TRUE(fine.ok()) << qPrintable(fine.error());

    // A section read as an object whose file holds a list, and the screens' list given as an object.
    for (const char *file : {"wifi.json", "profile.json", "audio.json", "screens.json"}) {
        SCOPED_TRACE(file);
        // The no-op change gives an unaltered copy that must load, so the only fault is the file
        // written next.
        ProfileVariant copy("macbookpro-intel-touchbar", "wifi", [](QJsonObject &) {});
        ASSERT_TRUE(copy.ok()) << qPrintable(copy.error());
        QFile f(copy.path() + "/" + file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray(file) == "screens.json" ? "{}" : "[]");
        f.close();
        QString error;
        EXPECT_FALSE(MachineProfile::load(copy.path(), &error));
        EXPECT_TRUE(error.contains(file)) << qPrintable(error);
    }
    // Restores the known profile for the tests that follow.
    ASSERT_TRUE(MachineProfile::load(QStringLiteral("macbookpro-intel-touchbar"), nullptr));
}

TEST(SimClock, ManualTimeFiresEventsInOrderAndDropsDeadOwners)
{
    // In manual mode time moves only through advance, so the test decides exactly when callbacks
    // fire; after reset, advances of 1 and 10 read as 11.
    SimClock::setManual(true);
    SimClock::reset();
    QStringList fired;
    QObject owner;
    auto *doomed = new QObject;
    // The calls are registered out of order, 5 before 2, to show that they fire by time and not by
    // registration.
    SimClock::callAt(5, &owner, [&] { fired << QStringLiteral("usb@5"); });
    SimClock::callAt(2, &owner, [&] { fired << QStringLiteral("temp@2"); });
    SimClock::callAt(3, doomed, [&] { fired << QStringLiteral("dead@3"); });
    const int cancelled = SimClock::callAt(4, &owner, [&] { fired << QStringLiteral("cancelled@4"); });
    // Deleting the owner before its time drops dead@3, and cancelling by the returned id drops
    // cancelled@4; neither appears in fired.
    delete doomed;
    SimClock::cancel(cancelled);

    double lastSignal = -1;
    QObject::connect(&SimClock::instance(), &SimClock::timeChanged, &owner, [&](double t) { lastSignal = t; });
    // Advancing to 1 fires nothing, since no call is due, but it still emits timeChanged with the
    // new time.
    SimClock::advance(1);
    EXPECT_TRUE(fired.isEmpty());
    EXPECT_DOUBLE_EQ(lastSignal, 1.0);
    // Advancing from 1 to 11 passes times 2, 3, 4 and 5, yet only the two live, uncancelled calls
    // fire, in time order.
    SimClock::advance(10);
    EXPECT_EQ(fired, (QStringList{QStringLiteral("temp@2"), QStringLiteral("usb@5")}));
    EXPECT_DOUBLE_EQ(SimClock::elapsedSeconds(), 11.0);
    SimClock::advance(-3);   // time never runs backwards
    EXPECT_DOUBLE_EQ(SimClock::elapsedSeconds(), 11.0);
    // Leaving manual mode does not reset the clock: elapsed time stays at 11 or more.
    SimClock::setManual(false);
    EXPECT_GE(SimClock::elapsedSeconds(), 11.0);
}
