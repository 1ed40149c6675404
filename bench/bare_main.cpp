// The yardstick windows, measured as corvane_bench_launch measures the
// application:
//   corvane_bench_bare_list  a bare window with a 40-row list
//   corvane_bench_bare       the same, linked with the web engine (its
//                            libraries load at start as the application's do)
//   corvane_bench_bare_web   a bare web view window showing a local page
//                            (GAP_LAUNCH is then the engine's own start-up
//                            and first-draw stall)
// Each is 1280 x 800, or with --fill-screen fills the screen's available area
// as the application's window does (every image the window composes is then
// as large as the application's). With --software-drawn the web view is drawn
// as the application draws its pages: Qt's software scene graph, no GL.
#include "bench/BenchProbe.h"
#include <QApplication>
#include <QListWidget>
#include <QMainWindow>
#include <QScreen>
#ifdef BENCH_WEB_VIEW
#include "bench/WebPainted.h"
#endif
#ifdef BENCH_WITH_ENGINE
#include <QWebEngineView>
#endif

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], "--software-drawn") == 0) {
            // The same choice as the application's WebRendering::chooseSoftware().
            qputenv("QT_QUICK_BACKEND", "software");
            qputenv("QT_XCB_GL_INTEGRATION", "none");
        }
    QApplication app(argc, argv);
    Bench::GapMeter gaps;
    const auto painted = [&] {
        Bench::emitLine("PAINTED", double(Bench::wallNs()));
        Bench::emitLine("RSS_KB", double(Bench::peakRssKb()));
        Bench::emitLine("GAP_LAUNCH", gaps.take());
        app.quit();
    };
    QMainWindow window;
    window.resize(1280, 800);
    if (app.arguments().contains(QStringLiteral("--fill-screen")))
        if (QScreen *screen = QGuiApplication::primaryScreen()) window.setGeometry(screen->availableGeometry());
#ifdef BENCH_WEB_VIEW
    auto *view = new QWebEngineView;
    window.setCentralWidget(view);
    // Painted once the load has finished and the screen shows the page. Its
    // memory is taken when the page has been on the screen as long as the
    // operator looks at the partner page before the application's list.
    std::unique_ptr<Bench::WebViewPainted> shown;
    QObject::connect(view, &QWebEngineView::loadFinished, &app, [&](bool) {
        if (shown) return;
        Bench::emitLine("LOADED", double(Bench::wallNs()));
        shown = std::make_unique<Bench::WebViewPainted>(view, [&] {
            Bench::emitLine("PAINTED", double(Bench::wallNs()));
            Bench::emitLine("GAP_LAUNCH", gaps.take());
            QTimer::singleShot(500, &app, [&] {
                Bench::emitLine("RSS_KB", double(Bench::peakRssKb()));
                app.quit();
            });
        });
    });
    view->setHtml(QStringLiteral("<html><body><h1>Sign in</h1><p>A local page.</p>"
                                 "<a id='start' href='#'>Start</a></body></html>"),
                  QUrl(QStringLiteral("http://127.0.0.1/")));
    window.show();
    return app.exec();
#else
#ifdef BENCH_WITH_ENGINE
    // Keeps the link to the web engine without starting it.
    const void *volatile engine = &QWebEngineView::staticMetaObject;
    (void)engine;
#endif
    auto *list = new QListWidget;
    for (int i = 1; i <= 40; ++i) list->addItem(QStringLiteral("Item %1").arg(i));
    window.setCentralWidget(list);
    Bench::FirstPaint first(
        list, [] { return true; }, painted);
    window.show();
    return app.exec();
#endif
}
