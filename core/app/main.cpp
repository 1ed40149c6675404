#include <QApplication>
#include "core/app/MainWindow.h"
#include "core/app/StartUp.h"
#include "core/base/Settings.h"
#include "platform/sim/SimPlatform.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvane"));
    QApplication::setApplicationVersion(QStringLiteral(CORVANE_VERSION));
    Settings::instance().load(app.arguments());
    // The one place that chooses the machine: the simulated Mac of the profile.
    Platform::useSimulated({Settings::instance().profile, Settings::instance().resourceDir});

    MainWindow window;
    startInWindow(window);
    return app.exec();
}
