#include <QApplication>
#include "core/app/AppLaunch.h"
#include "core/app/LoginView.h"
#include "core/base/Settings.h"
#include <QMainWindow>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvane"));
    QApplication::setApplicationVersion(QStringLiteral(CORVANE_VERSION));
    Settings::instance().load(app.arguments());

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Quarrow Recycle"));
    window.resize(1200, 800);
    auto *login = new LoginView(&window);
    window.setCentralWidget(login);
    window.show();

    AppLaunch::shared().applicationDidFinishLaunching(&window);
    return app.exec();
}
