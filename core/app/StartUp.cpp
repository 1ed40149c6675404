#include "core/app/StartUp.h"
#include "core/app/AppLaunch.h"
#include "core/app/LoginView.h"
#include "core/app/MainWindow.h"
#include "flows/OverviewPageViewController.h"
#include "flows/QuarrowLoginViewController.h"
#include "core/base/NetworkAccess.h"
#include "core/base/Settings.h"
#include "flows/WebPage.h"
#include <QEvent>
#include <QTimer>

namespace {
constexpr int PrepareListDelayMs = 300;

// Starts the web engine once the window's first frame is out: its start-up
// then overlaps the version check and the exam-service login instead of
// delaying the partner's page.
class WarmUpAfterFirstPaint : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                CorvaneWebPage::warmUp();
                deleteLater();
            });
        }
        return false;
    }
};
}   // namespace

void startInWindow(MainWindow &window)
{
    // TLS and the first connections get ready while the window and the launch are built.
    const Settings &s = Settings::instance();
    NetworkAccess::warmUp({QUrl(s.apiBase)}, {QUrl(s.quarrowBase)});
    auto *login = new LoginView;
    window.setLoginPage(login);
    // "ReplaceSegueToQuarrowLogin", then "SegueToOverviewPage", then "SegueToSplitView".
    QObject::connect(login, &LoginView::loginSucceeded, &window, [&window] {
        auto *partnerLogin = new QuarrowLoginViewController;
        QObject::connect(partnerLogin, &QuarrowLoginViewController::segueToOverviewPage, &window, [&window] {
            auto *overview = new OverviewPageViewController;
            QObject::connect(overview, &OverviewPageViewController::segueToSplitView, &window,
                             [&window] { window.showSplitView(); });
            window.replaceContent(overview);
            overview->setFocus();
        });
        // While the operator is on the partner's page, the test list and its
        // first page are built, once the page's first frames are out.
        QObject::connect(partnerLogin->webPane(), &WebPane::firstLoadFinished, &window, [&window] {
            QTimer::singleShot(PrepareListDelayMs, &window, [&window] { window.prepareSplitView(); });
        });
        window.replaceContent(partnerLogin);
    });
    window.installEventFilter(new WarmUpAfterFirstPaint(&window));
    window.show();

    // One event-loop turn later, so that the window's first frame is not held
    // up by the launch's own work.
    QTimer::singleShot(0, &window, [&window] { AppLaunch::shared().applicationDidFinishLaunching(&window); });
}
