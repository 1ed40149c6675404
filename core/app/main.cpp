#include <QApplication>
#include "core/app/MachineBackend.h"
#include "core/app/MainWindow.h"
#include "core/app/StartUp.h"
#include "core/base/Settings.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvane"));
    QApplication::setApplicationVersion(QStringLiteral(CORVANE_VERSION));
    Settings::instance().load(app.arguments());
    installMachineBackend(Settings::instance());

    MainWindow window;
    startInWindow(window);
    return app.exec();
}
