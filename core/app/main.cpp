#include <QApplication>
#include <QMainWindow>
#include "core/base/Settings.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvane"));
    QApplication::setApplicationVersion(QStringLiteral(CORVANE_VERSION));
    Settings::instance().load(app.arguments());
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Corvane"));
    window.resize(1200, 800);
    window.show();
    return app.exec();
}
