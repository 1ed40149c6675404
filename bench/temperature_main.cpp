// Benchmark (not a test): one whole temperature run on the simulated Mac
// (CORVANE_PROFILE) with the real CPU load and the real processor ticks, in
// real time, and the longest stretch the main thread was busy meanwhile. The
// page is shown inside the main window after a web page was shown there, as
// on the road.
//   GAP_temperature_show <ms>  longest wait while the page is first shown
//   GAP_temperature_run <ms>   longest wait between two 5 ms ticks
//   TEMPERATURE_RUN_S <s>      how long the run took until its verdict
#include "bench/BenchProbe.h"
#include "core/app/LaunchInventory.h"
#include "core/app/MainWindow.h"
#include "core/base/AppDelegate.h"
#include "core/base/ExamOrder.h"
#include "core/base/LoadProcesses.h"
#include "core/base/Settings.h"
#include "hardware/SMCSensors.h"
#include "hardware/SmcKeyDescriptions.h"
#include "hardware/getInfo.h"
#include "platform/sim/SimPlatform.h"
#include "flows/WebPage.h"
#include "tests/power_display/TemperatureViewController.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

int main(int argc, char **argv)
{
    WebSchemes::registerSchemes();
    WebRendering::chooseSoftware();
    QApplication app(argc, argv);
    Settings::instance().load(app.arguments().mid(0, 1));
    Settings::instance().apiBase = QStringLiteral("https://127.0.0.1:9/");   // the exam log goes nowhere
    Platform::useSimulated({Settings::instance().profile, Settings::instance().resourceDir});
    AppDelegate &d = AppDelegate::shared();
    getInfo::Options o;
    o.lookupModelName = false;
    o.collectGpuReport = false;
    o.acceleratorPause = false;
    d.deviceInfo = std::make_shared<getInfo>(o);
    SMCSensors sensors;
    SmcKeyDescriptions descriptions;
    d.TemperatureKeys =
        LaunchInventory::sortSmcKeys(sensors.allValues().keys(), descriptions.smcKeyHumanReadableNames).temperature;
    const QVariantMap rule{{QStringLiteral("EXAM_AUTO_ITEMS"), QVariantList{1016}},
                           {QStringLiteral("EXAM_MANUAL_ITEMS"), QVariantList{}}};
    ExamOrder::setExamOrder(rule, d.deviceInfo->sysModelID(), d.deviceInfo->sysProcessorName());

    MainWindow window;
    auto *web = new WebPane;
    window.replaceContent(web);
    window.show();
    Bench::GapMeter gaps;
    QElapsedTimer run;
    TemperatureViewController *page = nullptr;
    QObject::connect(web, &WebPane::firstLoadFinished, &window, [&] {
        // Once the web page has been on screen for a moment, the item page replaces it.
        QTimer::singleShot(500, &window, [&] {
            gaps.take();
            page = new TemperatureViewController;
            window.replaceContent(page);
            QTimer::singleShot(300, &window, [&] { Bench::emitLine("GAP_temperature_show", gaps.take()); });
            QTimer::singleShot(1500, &window, [&] {
                gaps.take();
                run.start();
                page->StartButtonPressed();
            });
        });
    });
    web->loadHtml(QStringLiteral("<html><body><h1>Sign in</h1><a id='start' href='#'>Start</a></body></html>"),
                  QUrl(QStringLiteral("http://127.0.0.1/")));
    QTimer watch;
    watch.setInterval(50);
    QObject::connect(&watch, &QTimer::timeout, &window, [&] {
        if (!run.isValid() || !page || page->testing()) return;
        Bench::emitLine("GAP_temperature_run", gaps.take());
        Bench::emitLine("TEMPERATURE_RUN_S", double(run.elapsed()) / 1000.0);
        LoadProcesses::shared().stopAllAndWait(3000);
        app.quit();
    });
    watch.start();
    QTimer::singleShot(90000, &app, [&] {
        LoadProcesses::shared().stopAllAndWait(3000);
        app.exit(1);
    });
    return app.exec();
}
