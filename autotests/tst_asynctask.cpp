// Owned background work: results reach a living owner on the main thread,
// an owner that is gone hears nothing, and nothing is left running.
#include <gtest/gtest.h>
#include "core/base/AsyncTask.h"
#include <QSemaphore>
#include <QThread>
#include <memory>
#include <optional>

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
