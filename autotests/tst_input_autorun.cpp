// An automatic run over every input item on the simulated MacBook Pro: the
// operator scripts of its profile pass each item, and the run completes.
#include "autotests/support/StandIn.h"
#include "autotests/support/UiWindowTest.h"
#include "core/app/TopViewController.h"
#include "core/base/NotificationCenter.h"
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using InputAutoRunTest = UiWindowTest;

TEST_F(InputAutoRunTest, EveryInputItemPassesFromTheMachineAndTheRunCompletes)
{
    StandIn standIn;
    ASSERT_TRUE(standIn.start());
    standIn.applySettings();
    // Keyboard, backlight, five fingers, left and right click, Force Touch, Touch Bar, Touch ID.
    const QList<int> items{1001, 1022, 1024, 1025, 1026, 1019, 1038, 1021};
    UiExam::setUpExam(items);
    SplitViewController *split = openSplitView();
    QSignalSpy posts(&NotificationCenter::defaultCenter(), &NotificationCenter::posted);
    split->left()->top()->AutoRunButton()->click();
    ASSERT_TRUE(AutoRunControl::AutoRun().Running());
    ASSERT_TRUE(QTest::qWaitFor([] { return !AutoRunControl::AutoRun().Running(); }, 60000));
    EXPECT_EQ(UiExam::countPosts(posts, "AutoRunComplete"), 1);
    for (int code : items) EXPECT_EQ(AppDelegate::shared().ExamResult.value(QString::number(code)), 1) << code;
    ASSERT_TRUE(standIn.waitForRequests("/api/app/exam/log/upload", 1));
    ASSERT_TRUE(standIn.waitForRequests("/api/app/exam/end", int(items.size()), 20000));
}

}   // namespace
