// The CPU load: real "yes" processes of ours, started off the calling thread,
// ended by id; the simulated SMC follows them.
#include <gtest/gtest.h>
#include "core/app/AppLaunch.h"
#include "core/app/SignalQuit.h"
#include "core/base/LoadProcesses.h"
#include "platform/sim/SimPlatform.h"
#include "platform/sim/MachineProfile.h"
#include "platform/sim/SmcLoad.h"
#include "autotests/support/ProcessProbe.h"
#include "platform/Commands.h"
#include <QFile>
#include <QThread>
#include <csignal>
#include <thread>
#include <unistd.h>

namespace {
// Reads the kernel's command name for pid from /proc; trimmed drops the trailing newline, and an
// empty array comes back when the file cannot be opened, e.g. once the process is gone.
QByteArray commOf(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/comm").arg(pid));
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray();
}

// LoadProcesses is shared across tests, so every test ends by stopping all load and letting starts
// still in flight finish, which keeps one test's processes out of the next.
struct Load : ::testing::Test {
    void TearDown() override
    {
        LoadProcesses::shared().stopAll();
        LoadProcesses::shared().waitForStarts(5000);
    }
};
}   // namespace

TEST_F(Load, FourRealProcessesEndedByAnyStopWhileAnOutsideOneRuns)
{
    auto outside = startOutsideYes();
    ASSERT_EQ(outside->state(), QProcess::Running);

    LoadProcesses &lp = LoadProcesses::shared();
    // startLoad without a count starts LoadCount processes off this thread; pids() only reflects
    // them after waitForStarts.
    lp.startLoad();
    ASSERT_TRUE(lp.waitForStarts(5000));
    const QList<qint64> pids = lp.pids();
    ASSERT_EQ(pids.size(), LoadProcesses::LoadCount);
    for (qint64 pid : pids) {
        EXPECT_EQ(commOf(pid), "yes");
        // Each load pid must also be listed by the command layer, which is what terminate checks
        // against.
        EXPECT_TRUE(Platform::commands().running().contains(pid));
    }
    EXPECT_TRUE(SmcLoad::cpuLoad()) << "the simulated SMC sees the load";

    lp.stopAll();
    EXPECT_TRUE(lp.pids().isEmpty());
    // The simulated SMC drops the load as soon as stopAll returns, before the processes have
    // actually ended.
    EXPECT_FALSE(SmcLoad::cpuLoad());
    EXPECT_TRUE(waitUntilEnded(pids));
    for (qint64 pid : pids) EXPECT_FALSE(processAlive(pid)) << pid;
    EXPECT_EQ(outside->state(), QProcess::Running) << "a process we did not start is never ended";
    // terminate refuses a pid the command layer did not start.
    EXPECT_FALSE(Platform::commands().terminate(outside->processId())) << "not ours";
    outside->kill();
    outside->waitForFinished(5000);
}

TEST_F(Load, AStartLandingAfterTheStopIsEndedByIt)
{
    LoadProcesses &lp = LoadProcesses::shared();
    for (int round = 0; round < 5; ++round) {
        // Each stopAll bumps the generation by one; starts issued before the stop that land
        // afterwards are ended, so pids() stays empty. Five rounds repeat the race.
        const quint64 before = lp.generation();
        lp.startLoad();
        lp.stopAll();   // the starts are still on their way
        EXPECT_EQ(lp.generation(), before + 1);
        ASSERT_TRUE(lp.waitForStarts(5000));
        EXPECT_TRUE(lp.pids().isEmpty()) << "round " << round;
    }
    // Every process any of those starts made is gone.
    EXPECT_TRUE(waitUntilEnded(Platform::commands().running()));
    EXPECT_FALSE(SmcLoad::cpuLoad());
}

TEST_F(Load, StopFromAnotherThreadAndTheTerminationWait)
{
    LoadProcesses &lp = LoadProcesses::shared();
    lp.startLoad(2);
    ASSERT_TRUE(lp.waitForStarts(5000));
    const QList<qint64> pids = lp.pids();
    // stopAll from a second thread must work the same; the thread is deleted only after wait
    // succeeds.
    QThread *t = QThread::create([&lp] { lp.stopAll(); });
    t->start();
    ASSERT_TRUE(t->wait(5000));
    delete t;
    EXPECT_TRUE(waitUntilEnded(pids));

    // start() returns its pid synchronously, unlike startLoad.
    ASSERT_GT(lp.start(), 0);
    const QList<qint64> last = lp.pids();
    // stopAllAndWait blocks up to 3000 ms for the ends, so running() is checked without polling.
    lp.stopAllAndWait(3000);
    for (qint64 pid : last) EXPECT_FALSE(Platform::commands().running().contains(pid));
}

TEST_F(Load, SimulatedSmcHeatsWhileTheLoadRunsAndCoolsAfter)
{
    // With the clock manual and a ramp of (20, 40), the levels checked fit a linear rise and fall:
    // 10 s running gives 10/20 = 0.5, 10 s stopped gives 0.5 - 10/40 = 0.25, and 100 more seconds
    // bottom out at 0.
    SimClock::setManual(true);
    SimClock::reset();
    SmcLoad::reset();
    SmcLoad::setRamp(20, 40);
    LoadProcesses &lp = LoadProcesses::shared();
    ASSERT_GT(lp.start(), 0);
    SimClock::advance(10);
    EXPECT_NEAR(SmcLoad::level(), 0.5, 1e-9);
    lp.stopAll();
    SimClock::advance(10);
    EXPECT_NEAR(SmcLoad::level(), 0.25, 1e-9);
    SimClock::advance(100);
    EXPECT_EQ(SmcLoad::level(), 0.0);
    SimClock::setManual(false);
}

TEST_F(Load, SigtermEndsTheLoadAndOnlyOurs)
{
    // The handler is installed and the launch state reset; quitHandler records each quit status
    // instead of quitting.
    ASSERT_TRUE(SignalQuit::install());
    AppLaunch::shared().resetForTesting();
    QList<int> quits;
    Sim::desktop().quitHandler = [&quits](int status) { quits << status; };
    auto outside = startOutsideYes();
    LoadProcesses::shared().startLoad();
    ASSERT_TRUE(LoadProcesses::shared().waitForStarts(5000));
    const QList<qint64> load = LoadProcesses::shared().pids();
    ASSERT_EQ(load.size(), LoadProcesses::LoadCount);

    ::kill(::getpid(), SIGTERM);
    // qWaitFor keeps processing events for up to 10 s until the quit handler has been called.
    ASSERT_TRUE(QTest::qWaitFor([&quits] { return !quits.isEmpty(); }, 10000));
    // Exactly one quit, with status 0.
    EXPECT_EQ(quits, QList<int>{0});
    for (qint64 pid : load) EXPECT_FALSE(processAlive(pid)) << pid << " outlived SIGTERM";
    EXPECT_TRUE(processAlive(outside->processId()));
    outside->kill();
    outside->waitForFinished(5000);
    Sim::desktop().quitHandler = nullptr;
    // Reset again so later tests start from a fresh launch state.
    AppLaunch::shared().resetForTesting();
}

TEST_F(Load, AProcessIsOurChildAndOutlivesTheThreadThatAskedForIt)
{
    // The kernel ends a child with its parent (even a SIGKILLed one): the
    // parent-death signal fires when the *thread* that forked it ends, so a
    // start from a short-lived thread must not tie the child to that thread.
    qint64 pid = -1;
    // The start is made from a std::thread that is joined at once, so that thread has ended before
    // the checks.
    std::thread([&pid] { pid = LoadProcesses::shared().start(); }).join();
    ASSERT_GT(pid, 0);
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    ASSERT_TRUE(status.open(QIODevice::ReadOnly));
    const QByteArray s = status.readAll();
    // The PPid line in /proc status must name this test process itself.
    EXPECT_TRUE(s.contains("\nPPid:\t" + QByteArray::number(qint64(::getpid())) + "\n")) << s.constData();
    // The 500 ms pause gives a parent-death signal tied to the ended thread time to act before
    // liveness is checked.
    QTest::qWait(500);
    EXPECT_TRUE(processAlive(pid)) << "ended with the thread that started it";
    EXPECT_TRUE(LoadProcesses::shared().stop(pid));
    EXPECT_TRUE(waitUntilEnded({pid}));
}
