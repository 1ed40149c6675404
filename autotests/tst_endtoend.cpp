// The whole road on a simulated MacBook Pro against the stand-in: launch,
// partner pre-check, login, auto-run over every page of the exam, each result
// at the service, "AutoRunComplete", and a quit that leaves no load process.
#include <gtest/gtest.h>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include "autotests/support/StandIn.h"
#include "autotests/support/UiExam.h"
#include "core/app/AppLaunch.h"
#include "core/app/MainWindow.h"
#include "core/app/SplitViewController.h"
#include "core/app/StartUp.h"
#include "core/app/TopViewController.h"
#include "core/base/Alerts.h"
#include "core/base/AppDelegate.h"
#include "core/base/AutoRunControl.h"
#include "core/base/LoadProcesses.h"
#include "core/base/NotificationCenter.h"
#include "platform/sim/MachineProfile.h"
#include "platform/sim/SimPlatform.h"
#include "tests/common/ItemPage.h"

TEST(EndToEnd, LaunchLoginAutoRunAndQuit)
{
    StandIn standIn;
    ASSERT_TRUE(standIn.start());
    standIn.applySettings();
    QString error;
    ASSERT_TRUE(MachineProfile::load(QStringLiteral("macbookpro-intel-touchbar"), &error)) << qPrintable(error);
    AppDelegate::shared().resetForTesting();
    AppLaunch::shared().resetForTesting();

    QList<int> quits;
    Sim::desktop().quitHandler = [&quits](int status) { quits << status; };
    Alerts::setResponder([](const AlertSpec &) { return std::optional<int>(Alerts::FirstButton); });
    // Every page passes as soon as it starts; a page that cannot pass on its own
    // would stall the run and fail the wait below.
    ItemPage::setTickIntervalForTesting(20);
    ItemPage::setStartHookForTesting([](ItemPage &page) { page.DoneButtonPressed(); });

    QStringList posted;
    QObject::connect(&NotificationCenter::defaultCenter(), &NotificationCenter::posted,
                     [&posted](const QString &name, const QVariantMap &) { posted << name; });

    MainWindow window;
    startInWindow(window);

    ASSERT_TRUE(QTest::qWaitFor([&] { return window.splitView() != nullptr; }, 30000));
    EXPECT_EQ(standIn.requests(QStringLiteral("/quarrow/api/recycle/check")).size(), 1);
    EXPECT_EQ(standIn.requests(QStringLiteral("/api/app/exam/start")).size(), 1);
    const QList<int> order = AppDelegate::shared().TestOrderArray.value_or(QList<int>{});
    ASSERT_FALSE(order.isEmpty());

    window.splitView()->left()->top()->AutoRunButtonPressed();
    ASSERT_TRUE(QTest::qWaitFor([&] { return posted.contains(QStringLiteral("AutoRunComplete")); }, 180000))
        << "auto-run stalled; rows: " << qPrintable(AppDelegate::shared().allKeys.join(','));
    EXPECT_FALSE(AutoRunControl::AutoRun().Running());

    // Every exam item's result reached the service.
    ASSERT_TRUE(standIn.waitForRequests(QStringLiteral("/api/app/exam/end"), int(order.size()), 20000));
    QSet<int> reported;
    const QJsonArray updates = standIn.requests(QStringLiteral("/api/app/exam/update"));
    for (const QJsonValue &u : updates) {
        if (UiExam::isExtraResults(u.toObject())) continue;   // extra facts (Touch ID, the battery)
        const auto update = UiExam::examUpdateOf(u.toObject());
        ASSERT_TRUE(update) << u.toObject().value("body").toString().toStdString();
        reported << update->itemId;
        EXPECT_EQ(update->token, AppDelegate::shared().ExamToken);
    }
    for (int code : order) EXPECT_TRUE(reported.contains(code)) << "no result for " << code;

    // An ordinary quit ends every load process the exam started (one still
    // runs here, as a CPU-load item would leave it when the window closes).
    ASSERT_GT(LoadProcesses::shared().start(), 0);
    AppLaunch::shared().terminate(0);
    EXPECT_EQ(quits, QList<int>{0});
    EXPECT_TRUE(LoadProcesses::shared().pids().isEmpty());
    EXPECT_TRUE(Platform::commands().running().isEmpty());

    ItemPage::setStartHookForTesting(nullptr);
    ItemPage::setTickIntervalForTesting(0);
    Alerts::setResponder(nullptr);
    Sim::desktop().quitHandler = nullptr;
}
