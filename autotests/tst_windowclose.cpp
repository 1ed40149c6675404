// The main window's close button while an alert or a sheet is up: the window
// manager's close request (a WM_DELETE_WINDOW client message, as a window
// manager sends it) reaches the window through a real X server and quits.
// Runs under the xcb platform (the suite's xvfb-run gives it a display);
// without a display it fails.
#include "core/app/AppLaunch.h"
#include "core/app/MainWindow.h"
#include "core/base/Alerts.h"
#include "core/base/Quitting.h"
#include "platform/Platform.h"
#include "platform/sim/SimPlatform.h"
#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>
#include <optional>
#include "autotests/support/CloseRequest.h"   // last: Xlib's macros

namespace {
TEST(WindowClose, TheCloseButtonQuitsWhileAnAlertOrASheetIsUp)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
        << "this test needs the xcb platform and a display";
    const struct {
        const char *name;
        bool sheet;
    } cases[] = {{"a sheet over an item page", true}, {"a modal alert", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        AppLaunch::shared().resetForTesting();
        Alerts::setResponder(nullptr);   // real alerts, on the screen
        // As in the application: the platform's quit ends every event loop,
        // whose end runs the termination.
        QList<int> quits;
        bool stoppedAtTheClose = false;
        Sim::desktop().quitHandler = [&](int status) {
            quits << status;
            stoppedAtTheClose = Quitting::begun();
            AppLaunch::shared().applicationWillTerminate();
        };
        MainWindow window;
        auto *page = new QWidget;
        window.setLoginPage(page);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 30000));

        bool completed = false;
        std::optional<int> alertAnswer;
        // A modal alert runs its own event loop: the close is sent from a
        // timer that runs inside it, once the alert or sheet is on the screen.
        bool sent = false;
        QTimer closer;
        closer.setInterval(20);
        QObject::connect(&closer, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (sent || !box || !box->isVisible() || !box->windowHandle() || !box->windowHandle()->isExposed()) return;
            sent = true;
            EXPECT_TRUE(requestWindowClose(window.winId())) << "no X display";
        });
        closer.start();
        // Should the close go unheard, the alert ends here so that the test
        // fails rather than waits for ever.
        QTimer giveUp;
        giveUp.setSingleShot(true);
        QObject::connect(&giveUp, &QTimer::timeout, [] { Alerts::closeOpen(); });
        giveUp.start(20000);
        if (c.sheet) {
            Alerts::beginSheet(page, {QStringLiteral("A sheet"), {}, {QStringLiteral("Pass"), QStringLiteral("Fail")}},
                               [&completed](int) { completed = true; });
        } else {
            QTimer::singleShot(0, [&alertAnswer] {
                alertAnswer = Alerts::runModal({QStringLiteral("An alert"), {}, {}});
            });
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return sent; }, 30000)) << "the alert or sheet did not come up";
        EXPECT_TRUE(QTest::qWaitFor([&] { return !quits.isEmpty(); }, 10000))
            << "the close was not heard while the alert or sheet was up";
        closer.stop();
        giveUp.stop();
        EXPECT_EQ(quits, QList<int>{0});
        EXPECT_TRUE(stoppedAtTheClose) << "the exam did not stand still from the close";
        EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activeModalWidget() == nullptr; }, 10000))
            << "the alert or sheet stayed up";
        EXPECT_FALSE(completed) << "the sheet's completion ran";
        EXPECT_EQ(Alerts::openSheetCount(), 0);
        if (!c.sheet) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return alertAnswer.has_value(); }, 10000));
            EXPECT_EQ(alertAnswer.value_or(0), Alerts::Stopped);
        }
        Sim::desktop().quitHandler = nullptr;
    }
    AppLaunch::shared().resetForTesting();
}
}   // namespace
