#include "core/app/StartUp.h"
#include "core/app/AppLaunch.h"
#include "core/app/LoginView.h"
#include "core/app/MainWindow.h"
#include "core/base/NetworkAccess.h"
#include "core/base/Settings.h"
#include <QTimer>

void startInWindow(MainWindow &window)
{
    // TLS and the first connections get ready while the window and the launch are built.
    const Settings &s = Settings::instance();
    NetworkAccess::warmUp({QUrl(s.apiBase)}, {QUrl(s.quarrowBase)});
    auto *login = new LoginView;
    window.setLoginPage(login);
    // Until the partner's login page and device overview exist, the login leads straight to the exam.
    QObject::connect(login, &LoginView::loginSucceeded, &window, [&window] { window.showSplitView(); });
    window.show();

    // One event-loop turn later, so that the window's first frame is not held
    // up by the launch's own work.
    QTimer::singleShot(0, &window, [&window] { AppLaunch::shared().applicationDidFinishLaunching(&window); });
}
