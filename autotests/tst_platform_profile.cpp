// Machine profiles and the simulated clock.
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include "core/base/Settings.h"
#include "platform/sim/MachineProfile.h"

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
