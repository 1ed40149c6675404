#pragma once
// Fixture for tests over the main window: a fresh exam state on the simulated
// MacBook Pro before each test, the window closed and the state reset after.
#include "autotests/support/UiExam.h"
#include "core/app/MainWindow.h"
#include "core/base/AsyncTask.h"
#include "core/app/SplitViewController.h"
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace UiExam {

// How many notifications of one name a spy on NotificationCenter::posted saw.
inline int countPosts(const QSignalSpy &spy, const char *name)
{
    int n = 0;
    for (const QList<QVariant> &args : spy)
        if (args.at(0).toString() == QLatin1String(name)) ++n;
    return n;
}

}   // namespace UiExam

class UiWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UiExam::reset();
        ASSERT_TRUE(UiExam::loadMachine());
    }
    void TearDown() override
    {
        window.reset();
        // Work a page left on the pool ends before the test does (the
        // application waits for it when it quits; a test never quits).
        AsyncTask::pool().waitForDone();
        UiExam::reset();
    }
    SplitViewController *openSplitView(ItemPageHost host = {})
    {
        window = std::make_unique<MainWindow>(std::move(host));
        SplitViewController *split = window->showSplitView();
        window->show();
        QTest::qWait(0);
        return split;
    }
    std::unique_ptr<MainWindow> window;
};
