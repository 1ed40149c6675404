#include <QApplication>
#include "core/app/AppLaunch.h"
#include "core/app/LoginView.h"
#include "core/app/MainWindow.h"
#include "core/base/Settings.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvane"));
    QApplication::setApplicationVersion(QStringLiteral(CORVANE_VERSION));
    Settings::instance().load(app.arguments());

    MainWindow window;
    auto *login = new LoginView;
    window.setLoginPage(login);
    // Until the partner's login page and device overview exist, the login leads straight to the exam.
    QObject::connect(login, &LoginView::loginSucceeded, &window, [&window] { window.showSplitView(); });
    window.show();

    AppLaunch::shared().applicationDidFinishLaunching(&window);
    return app.exec();
}
