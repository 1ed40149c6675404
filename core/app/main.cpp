#include <QApplication>
#include "core/app/MachineBackend.h"
#include "core/app/MainWindow.h"
#include "core/app/SignalQuit.h"
#include "core/app/StartUp.h"
#include "core/base/Redaction.h"
#include "core/base/Settings.h"
#include "flows/WebPage.h"
#include <cstdio>

namespace {
void setNames()
{
    QCoreApplication::setApplicationName(QStringLiteral("Corvane"));
    QCoreApplication::setApplicationVersion(QStringLiteral(CORVANE_VERSION));
}
}   // namespace

int main(int argc, char **argv)
{
    // The web engine learns the application's scheme before the application object exists.
    WebSchemes::registerSchemes();
    WebRendering::chooseSoftware();
    // Qt's own messages are console lines from the start: masked and on one line.
    Redaction::installMessageHandler();
    {
        // The command line is read before any display is needed, so --help,
        // --version and mistakes answer on a machine without one.
        QCoreApplication reader(argc, argv);
        setNames();
        const Settings::CommandLine line = Settings::instance().load(reader.arguments());
        if (!line.output.isEmpty()) fputs(qPrintable(line.output), stdout);
        // An error names what was given (a path, an option): each line goes out masked and on one line.
        for (const QString &error : line.error) Redaction::consoleLog(error);
        if (!line.run) return line.exitStatus;
    }

    QApplication app(argc, argv);
    setNames();
    if (QString error; !installMachineBackend(Settings::instance(), &error)) {
        // The reason quotes the profile's own values.
        Redaction::consoleLog(error);
        return 2;
    }
    SignalQuit::install();

    MainWindow window;
    startInWindow(window);
    return app.exec();
}
