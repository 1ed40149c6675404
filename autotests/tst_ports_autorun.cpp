// An automatic run over every port item on each simulated Mac, its timeline
// driven by the manual clock: the run completes, every item of the exam is
// reported, and the items the model lacks are not available.
#include "autotests/support/StandIn.h"
#include "autotests/support/UiWindowTest.h"
#include "core/app/TopViewController.h"
#include "core/base/NotificationCenter.h"
#include "hardware/GetSerialPortInfo.h"
#include "tests/common/ItemPageHost.h"
#include "platform/Registry.h"
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using PortsAutoRunTest = UiWindowTest;

struct Machine {
    const char *profile;
    QVariantMap info;   // the machine description the stand-in gives the model
    bool inUsb;
    QMap<int, int> expected;   // item code -> result where the model decides it
};

TEST_F(PortsAutoRunTest, EveryPortItemOnEveryMacCompletes)
{
    StandIn standIn;
    ASSERT_TRUE(standIn.start());
    standIn.applySettings();
    const Machine machines[] = {
        {"macbookpro-intel-touchbar",
         {{"HDMI", 0}, {"SD_CARD", 0}, {"USB_TYPEA", 0}, {"USB_TYPEC", 4}},
         false,
         {{1010, -2}, {1011, -2}}},
        {"macbookair-m1",
         {{"HDMI", 0}, {"SD_CARD", 0}, {"USB_TYPEA", 0}, {"USB_TYPEC", 2}},
         false,
         {{1010, -2}, {1011, -2}}},
        {"imac-intel", {{"HDMI", 0}, {"SD_CARD", 1}, {"USB_TYPEA", 4}, {"USB_TYPEC", 2}}, false, {{1010, -2}}},
        {"macmini-intel",
         {{"HDMI", 1}, {"SD_CARD", 0}, {"USB_TYPEA", 2}, {"USB_TYPEC", 4}},
         true,
         {{1010, 1}, {1011, -2}}},
    };
    const QList<int> portItems{1008, 1028, 1010, 1011, 1012, 1018};
    TimerClock fast(100);   // every page timer beats every 100 ms
    for (const Machine &m : machines) {
        SCOPED_TRACE(m.profile);
        window.reset();
        UiExam::reset();
        standIn.applySettings();
        SimClock::setManual(true);
        SimClock::reset();
        ASSERT_TRUE(UiExam::loadMachine(QLatin1String(m.profile)));
        UiExam::setUpExam(portItems);
        AppDelegate &d = AppDelegate::shared();
        for (auto it = m.info.begin(); it != m.info.end(); ++it) d.MacBookInfoDict.insert(it.key(), it.value());
        d.isInUSB = m.inUsb;
        GetSerialPortInfo probe;   // the launch's USB probe
        probe.detectUSBwithMatchingDict(RegistryMatch::byClass(QStringLiteral("IOUSBDevice")));
        const QList<int> order = d.TestOrderArray.value();
        ASSERT_FALSE(order.isEmpty());

        SplitViewController *split = openSplitView(ItemPageHost{.clock = &fast});
        QTimer clock;   // one profile second every 25 ms
        QObject::connect(&clock, &QTimer::timeout, [] { SimClock::advance(1); });
        clock.start(25);
        QSignalSpy posts(&NotificationCenter::defaultCenter(), &NotificationCenter::posted);
        split->left()->top()->AutoRunButton()->click();
        ASSERT_TRUE(AutoRunControl::AutoRun().Running());
        ASSERT_TRUE(QTest::qWaitFor([] { return !AutoRunControl::AutoRun().Running(); }, 90000));
        clock.stop();
        EXPECT_EQ(UiExam::countPosts(posts, "AutoRunComplete"), 1);
        for (int code : order) {
            const int result = d.ExamResult.value(QString::number(code), -1);
            EXPECT_NE(result, -1) << code;
            if (m.expected.contains(code)) { EXPECT_EQ(result, m.expected.value(code)) << code; }
        }
        EXPECT_EQ(order.contains(1028), QString(m.profile).startsWith("macbook"))
            << "the charge port only on a MacBook";
        window.reset();
        SimClock::setManual(false);
    }
}

}   // namespace
