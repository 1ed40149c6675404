// The yardstick window: a bare window with a 40-row list, linked with the web
// engine (its libraries load at start as the application's do), measured as
// corvane_bench_launch measures the application.
#include "bench/BenchProbe.h"
#include <QApplication>
#include <QListWidget>
#include <QMainWindow>
#include <QWebEngineView>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    Bench::GapMeter gaps;
    // Keeps the link to the web engine without starting it.
    const void *volatile engine = &QWebEngineView::staticMetaObject;
    (void)engine;

    QMainWindow window;
    auto *list = new QListWidget;
    for (int i = 1; i <= 40; ++i) list->addItem(QStringLiteral("Item %1").arg(i));
    window.setCentralWidget(list);
    window.resize(1280, 800);
    Bench::FirstPaint painted(
        list, [] { return true; },
        [&] {
            Bench::emitLine("PAINTED", double(Bench::wallNs()));
            Bench::emitLine("RSS_KB", double(Bench::peakRssKb()));
            Bench::emitLine("GAP_LAUNCH", gaps.take());
            app.quit();
        });
    window.show();
    return app.exec();
}
