// Pure helpers of start-up: version comparison, the volume's mount point and
// the registry of CPU-load processes.
#include <gtest/gtest.h>
#include "platform/Platform.h"
#include "core/base/LoadProcesses.h"
#include "core/base/ModelFamily.h"
#include "core/base/VersionCompare.h"
#include "core/base/VolumePath.h"
#include "autotests/support/ProcessProbe.h"

// Each case gives two version strings and only the sign expected of compare(a, b), so any positive
// or negative magnitude passes.
TEST(VersionCompare, ComponentByComponent)
{
    struct Case {
        const char *a, *b;
        int sign;
    };
    // The cases require numeric components ("1.10" above "1.9"), absent trailing components equal
    // to zero ("1.9" vs "1.9.0"), surrounding whitespace ignored, a trailing suffix ignored
    // ("1.0.1b" equals "1.0.1"), non-numeric text below "0.0.1", and a component too long for an
    // int still ranking above "1".
    const Case cases[] = {
        {"1.10", "1.9", 1},     {"2.0", "1.9.9", 1},
        {"2.0", "10.0", -1},    {"1.2.3", "1.3", -1},
        {"1.9", "1.9.0", 0},    {" 1.9\n", "1.9", 0},
        {"abc", "0.0.1", -1},   {"1.0.0", "1.0.0", 0},
        {"1.0.1b", "1.0.1", 0}, {"99999999999999999999999", "1", 1},
    };
    for (const Case &c : cases) {
        const int r = VersionCompare::compare(QString::fromLatin1(c.a), QString::fromLatin1(c.b));
        // (r > 0) - (r < 0) folds r into -1, 0 or 1 before comparing with the expected sign.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    }
}

TEST(VolumePath, MountPoint)
{
    // A path under /Volumes yields /Volumes plus its first component; any other path yields "/".
    EXPECT_EQ(VolumePath::mountPointFor("/Volumes/STICK/Tools/Corvane.app"), "/Volumes/STICK");
    EXPECT_EQ(VolumePath::mountPointFor("/Applications/Corvane.app"), "/");
    // "Volumes" deeper in the path does not count; only a leading /Volumes does.
    EXPECT_EQ(VolumePath::mountPointFor("/Users/op/Volumes/x/Corvane.app"), "/");
    // ".." is resolved before the component is taken: "My Disk/../STICK" becomes STICK.
    EXPECT_EQ(VolumePath::mountPointFor("/Volumes/My Disk/../STICK/a"), "/Volumes/STICK");
}

TEST(ModelFamily, MacCheckAndFamilies)
{
    for (const char *id : {"MacBookPro16,1", "Macmini8,1", "iMac19,1", "MacPro7,1", "iMacPro1,1", "MacBookAir10,1"})
        EXPECT_TRUE(ModelFamily::isMac(QString::fromLatin1(id))) << id;
    // The check is case-sensitive and rejects the bare "Mac" prefix, an empty string and other
    // vendors.
    for (const char *id : {"Mac13,1", "", "VMware7,1", "macbookpro16,1"})
        EXPECT_FALSE(ModelFamily::isMac(QString::fromLatin1(id))) << id;
    // iMacPro contains "MacPro" yet must not count as headless.
    EXPECT_FALSE(ModelFamily::isHeadlessDesktop("iMacPro1,1"));
    EXPECT_TRUE(ModelFamily::isHeadlessDesktop("MacPro7,1"));
    EXPECT_TRUE(ModelFamily::isHeadlessDesktop("Macmini9,1"));
}

TEST(LoadProcesses, StopAllEndsOnlyItsOwnProcessesById)
{
    // A process of the same program that this registry did not start must survive.
    auto outside = startOutsideYes();
    const qint64 bystander = outside->processId();
    ASSERT_GT(bystander, 0);

    LoadProcesses &lp = LoadProcesses::shared();
    const qint64 a = lp.start(), b = lp.start();
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    EXPECT_TRUE(lp.stop(a));
    // stop returns false for a pid the registry did not start and leaves that process alone.
    EXPECT_FALSE(lp.stop(bystander));
    lp.stopAll();
    EXPECT_TRUE(lp.pids().isEmpty());
    // stopAll clears pids() at once, but the processes end later, so waitUntilEnded polls.
    EXPECT_TRUE(waitUntilEnded({a, b})) << "the stop returns at once; the ends follow";
    EXPECT_TRUE(processAlive(bystander));
    outside->kill();
    outside->waitForFinished(5000);
}
