// Owned background work: results reach a living owner on the main thread,
// an owner that is gone hears nothing, and nothing is left running.
#include <gtest/gtest.h>
#include "core/base/AsyncTask.h"
#include <QFile>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <memory>
#include <optional>
#include <vector>
#include <algorithm>
#include <cstdlib>

TEST(AsyncTask, ResultReachesTheOwnerOnTheMainThread)
{
    QObject owner;
    std::optional<bool> workedOffMain, deliveredOnMain;
    int value = 0;
    AsyncTask::run(
        &owner,
        [&workedOffMain] {
            workedOffMain = QThread::currentThread() != qApp->thread();
            return 42;
        },
        [&](int v) {
            value = v;
            deliveredOnMain = QThread::currentThread() == qApp->thread();
        });
    ASSERT_TRUE(AsyncTask::waitForDone(5000));
    EXPECT_EQ(value, 42);
    EXPECT_EQ(workedOffMain, std::optional<bool>(true));
    EXPECT_EQ(deliveredOnMain, std::optional<bool>(true));
    EXPECT_EQ(AsyncTask::pending(), 0);
}

TEST(AsyncTask, AGoneOwnerHearsNothing)
{
    QSemaphore release;
    int calls = 0;
    {
        auto owner = std::make_unique<QObject>();
        AsyncTask::run(
            owner.get(), [&release] { release.acquire(); }, [&calls] { ++calls; });
        owner.reset();   // gone while the work still runs
        release.release();
    }
    ASSERT_TRUE(AsyncTask::waitForDone(5000));
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(AsyncTask::pending(), 0);
}

TEST(AsyncTask, ResultsArrivingTogetherEachReachTheirOwnerOnce)
{
    // Every task finishes before the main thread looks, so their results wait
    // together; one from a gone owner is dropped, and a result that starts new
    // work while the others are being handed out loses nothing.
    constexpr int n = 12;
    QSemaphore finished;
    std::vector<std::unique_ptr<QObject>> owners;
    QList<int> delivered;
    int followUps = 0;
    for (int i = 0; i < n; ++i) {
        owners.push_back(std::make_unique<QObject>());
        QObject *owner = owners.back().get();
        AsyncTask::run(
            owner,
            [i, &finished] {
                finished.release();
                return i;
            },
            [&, owner](int v) {
                delivered << v;
                if (v == 0)
                    AsyncTask::run(
                        owner, [] { return 0; }, [&followUps](int) { ++followUps; });
            });
    }
    ASSERT_TRUE(finished.tryAcquire(n, 5000));
    owners[5].reset();   // gone before its result is handed over
    ASSERT_TRUE(AsyncTask::waitForDone(5000));
    std::sort(delivered.begin(), delivered.end());
    QList<int> expected;
    for (int i = 0; i < n; ++i)
        if (i != 5) expected << i;
    EXPECT_EQ(delivered, expected);
    EXPECT_EQ(followUps, 1);
    EXPECT_EQ(AsyncTask::pending(), 0);
}

// exit() while work still runs: the process waits for the work and its
// delivery before the results' mailbox and receiver are gone.
TEST(AsyncTaskDeathTest, ExitWaitsForWorkStillRunning)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child runs this test again from its start: it finds the parent's
    // folder in its environment.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    if (!qEnvironmentVariableIsSet("CORVANE_TEST_EXIT_MARK"))
        qputenv("CORVANE_TEST_EXIT_MARK", QFile::encodeName(dir.filePath(QStringLiteral("done"))));
    const QString mark = qEnvironmentVariable("CORVANE_TEST_EXIT_MARK");
    EXPECT_EXIT(
        {
            AsyncTask::run(
                qApp,
                [mark] {
                    QThread::msleep(300);
                    QFile f(mark);
                    return f.open(QIODevice::WriteOnly);
                },
                [](bool) {});
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_TRUE(QFile::exists(mark)) << "the work was cut off by the exit";
    qunsetenv("CORVANE_TEST_EXIT_MARK");
}
