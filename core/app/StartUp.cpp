#include "core/app/StartUp.h"
#include "core/app/AppLaunch.h"
#include "core/app/LoginView.h"
#include "core/app/MainWindow.h"

void startInWindow(MainWindow &window)
{
    auto *login = new LoginView;
    window.setLoginPage(login);
    // Until the partner's login page and device overview exist, the login leads straight to the exam.
    QObject::connect(login, &LoginView::loginSucceeded, &window, [&window] { window.showSplitView(); });
    window.show();

    AppLaunch::shared().applicationDidFinishLaunching(&window);
}
