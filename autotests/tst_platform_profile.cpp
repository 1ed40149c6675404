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
    const QDir dir(Settings::instance().resourceDir + QStringLiteral("/profiles"));
    const QStringList names = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_FALSE(names.isEmpty());
    for (const QString &n : names) {
        QString error;
        EXPECT_TRUE(MachineProfile::load(n, &error)) << qPrintable(n) << ": " << qPrintable(error);
        EXPECT_EQ(MachineProfile::current().name(), n);
        EXPECT_FALSE(MachineProfile::current().description().isEmpty()) << qPrintable(n);
    }
    ASSERT_TRUE(MachineProfile::load(QStringLiteral("macbookpro-intel-touchbar"), nullptr));
}

TEST(MachineProfile, BadProfilesLeaveCurrentAloneAndFilesStayInside)
{
    ASSERT_TRUE(MachineProfile::load(QStringLiteral("macbookpro-intel-touchbar"), nullptr));
    QTemporaryDir tmp;
    QDir(tmp.path()).mkpath(QStringLiteral("broken"));
    QFile f(tmp.path() + QStringLiteral("/broken/profile.json"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{ \"name\": ");
    f.close();
    QString error;
    EXPECT_FALSE(MachineProfile::load(tmp.path() + QStringLiteral("/broken"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(MachineProfile::load(QStringLiteral("no-such-machine"), &error));
    EXPECT_FALSE(MachineProfile::load(QStringLiteral("../profiles/macbookpro-intel-touchbar"), &error));
    EXPECT_EQ(MachineProfile::current().name(), QStringLiteral("macbookpro-intel-touchbar"));

    const MachineProfile &p = MachineProfile::current();
    EXPECT_TRUE(p.section(QStringLiteral("no-such-section")).isNull());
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
    };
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
        w.insert("reachability", QJsonValue::Null);
        w.insert("timeline", QJsonArray{QJsonObject{{"at", 600}, {"rssi", QJsonValue::Null}}});
    });
    EXPECT_TRUE(fine.ok()) << qPrintable(fine.error());
    ASSERT_TRUE(MachineProfile::load(QStringLiteral("macbookpro-intel-touchbar"), nullptr));
}

TEST(SimClock, ManualTimeFiresEventsInOrderAndDropsDeadOwners)
{
    SimClock::setManual(true);
    SimClock::reset();
    QStringList fired;
    QObject owner;
    auto *doomed = new QObject;
    SimClock::callAt(5, &owner, [&] { fired << QStringLiteral("usb@5"); });
    SimClock::callAt(2, &owner, [&] { fired << QStringLiteral("temp@2"); });
    SimClock::callAt(3, doomed, [&] { fired << QStringLiteral("dead@3"); });
    const int cancelled = SimClock::callAt(4, &owner, [&] { fired << QStringLiteral("cancelled@4"); });
    delete doomed;
    SimClock::cancel(cancelled);

    double lastSignal = -1;
    QObject::connect(&SimClock::instance(), &SimClock::timeChanged, &owner, [&](double t) { lastSignal = t; });
    SimClock::advance(1);
    EXPECT_TRUE(fired.isEmpty());
    EXPECT_DOUBLE_EQ(lastSignal, 1.0);
    SimClock::advance(10);
    EXPECT_EQ(fired, (QStringList{QStringLiteral("temp@2"), QStringLiteral("usb@5")}));
    EXPECT_DOUBLE_EQ(SimClock::elapsedSeconds(), 11.0);
    SimClock::advance(-3);   // time never runs backwards
    EXPECT_DOUBLE_EQ(SimClock::elapsedSeconds(), 11.0);
    SimClock::setManual(false);
    EXPECT_GE(SimClock::elapsedSeconds(), 11.0);
}
