// The application started as main() starts it, with probes: when the
// partner's login page and then the test list are first painted, the peak
// memory at the list, the main thread's longest stall during launch and
// login, while the partner page loads, from its start link to the list, and
// (with --autorun) during a whole auto-run in which every page passes as soon
// as it starts. The operator follows the partner page's start link
// OperatorReactionMs after the page is up, and presses Start on the overview
// at once.
//   PARTNER_LOADED <ns>   the partner page's first load has finished
//   PARTNER_PAINTED <ns>  the screen shows it (bench/WebPainted.h)
//   PARTNER_WARM_PAGE 1|0 the partner page loads in the warm-up's page, or in one of its own
//   START_CLICK <ns>      its start link was followed
//   PAINTED <ns>          the test list was first painted
//   GAP_LAUNCH, GAP_PARTNER, GAP_OPERATOR (while the operator is on the
//   partner page), GAP_START, GAP_AUTORUN <ms>
#include "bench/BenchProbe.h"
#include "bench/WebPainted.h"
#include "core/app/MachineBackend.h"
#include "core/app/MainWindow.h"
#include "core/app/SplitViewController.h"
#include "core/app/StartUp.h"
#include "core/app/TopViewController.h"
#include "core/base/Alerts.h"
#include "core/base/NotificationCenter.h"
#include "core/base/Settings.h"
#include "core/base/TableViewController.h"
#include "flows/OverviewPageViewController.h"
#include "flows/QuarrowLoginViewController.h"
#include "flows/WebPage.h"
#include "tests/common/ItemPage.h"
#include <QApplication>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <cstdio>
#include <memory>

namespace {
constexpr int OperatorReactionMs = 500;
}

int main(int argc, char **argv)
{
    WebSchemes::registerSchemes();
    WebRendering::chooseSoftware();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvane"));
    QApplication::setApplicationVersion(QStringLiteral(CORVANE_VERSION));
    const bool autoRun = app.arguments().contains(QStringLiteral("--autorun"));
    // --autorun is this program's own argument: the settings come from the environment.
    Settings::instance().load(app.arguments().mid(0, 1));
    // Measured against the stand-in only: never the real services.
    for (const QString &address : {Settings::instance().apiBase, Settings::instance().quarrowBase}) {
        const QString host = QUrl(address).host();
        if (host != QLatin1String("127.0.0.1") && host != QLatin1String("::1") && host != QLatin1String("localhost")) {
            std::fprintf(stderr,
                         "corvane_bench_launch: %s is not a loopback address; run it through scripts/bench.sh\n",
                         qPrintable(address));
            return 2;
        }
    }
    if (QString error; !installMachineBackend(Settings::instance(), &error)) {
        std::fprintf(stderr, "corvane_bench_launch: %s\n", qPrintable(error));
        return 2;
    }
    Bench::GapMeter gaps;

    // Once auto-run is asked for, every item passes as soon as it starts.
    // With CORVANE_BENCH_ITEM_GAPS set, the longest stall from each item's
    // start to the next one's goes to standard error (where a stall lies).
    bool passItems = false;
    std::unique_ptr<Bench::GapMeter> itemGaps;
    if (qEnvironmentVariableIsSet("CORVANE_BENCH_ITEM_GAPS")) itemGaps = std::make_unique<Bench::GapMeter>();
    QString lastItem = QStringLiteral("(list)");
    MainWindow window(ItemPageHost{.itemStarted = [&](ItemPage &page) {
        if (!passItems) return;
        if (itemGaps) {
            std::fprintf(stderr, "item gap %8.1f ms  %s -> %s\n", itemGaps->take(), qPrintable(lastItem),
                         qPrintable(page.itemKey()));
            lastItem = page.itemKey();
        }
        page.DoneButtonPressed();
    }});
    std::unique_ptr<Bench::FirstPaint> painted;
    const auto atList = [&] {
        Bench::emitLine("PAINTED", double(Bench::wallNs()));
        Bench::emitLine("RSS_KB", double(Bench::peakRssKb()));
        Bench::emitLine("GAP_START", gaps.take());
        if (!autoRun) {
            app.quit();
            return;
        }
        passItems = true;
        if (itemGaps) itemGaps->take();   // from the painted list on
        // A sheet an item shows before it starts (the display item's
        // instructions, say) is answered as the operator would, at once.
        Alerts::setResponder([](const AlertSpec &) { return std::optional<int>(Alerts::FirstButton); });
        QObject::connect(&NotificationCenter::defaultCenter(), &NotificationCenter::posted, &app,
                         [&](const QString &name, const QVariantMap &) {
                             if (name != QLatin1String("AutoRunComplete")) return;
                             if (itemGaps)
                                 std::fprintf(stderr, "item gap %8.1f ms  %s -> (end)\n", itemGaps->take(),
                                              qPrintable(lastItem));
                             Bench::emitLine("GAP_AUTORUN", gaps.take());
                             app.quit();
                         });
        window.splitView()->left()->top()->AutoRunButtonPressed();
    };
    // The split view replaces the login page once the login has succeeded.
    struct SplitWatch : QObject {
        std::function<void()> fn;
        bool eventFilter(QObject *, QEvent *e) override
        {
            const QEvent::Type t = e->type();
            if (t == QEvent::ChildAdded || t == QEvent::ChildRemoved || t == QEvent::LayoutRequest) fn();
            return false;
        }
    } watch;
    QPointer<QuarrowLoginViewController> partner;
    std::unique_ptr<Bench::WebViewPainted> partnerPainted;
    QPointer<OverviewPageViewController> overview;
    watch.fn = [&] {
        auto *login = qobject_cast<QuarrowLoginViewController *>(window.centralWidget());
        if (login && login != partner) {
            partner = login;
            Bench::emitLine("GAP_LAUNCH", gaps.take());
            // Whether the partner page loads in the warm-up's page (1) or in one of its own (0).
            const bool warmReady = CorvaneWebPage::warmPageReady();
            const QPointer<CorvaneWebPage> warmLoading = CorvaneWebPage::warmPageLoading();
            // And how long after its pane came the page was made (the wait for the warm-up's end).
            const qint64 seenNs = Bench::wallNs();
            QObject::connect(
                login->webPane(), &WebPane::pageMade, login, [warmReady, warmLoading, seenNs](CorvaneWebPage *page) {
                    Bench::emitLine("PARTNER_WARM_PAGE", warmReady || (warmLoading && page == warmLoading) ? 1 : 0);
                    Bench::emitLine("PARTNER_PAGE_MADE_MS", double(Bench::wallNs() - seenNs) / 1e6);
                });
            QObject::connect(login->webPane(), &WebPane::firstLoadFinished, login, [&, login] {
                Bench::emitLine("PARTNER_LOADED", double(Bench::wallNs()));
                partnerPainted = std::make_unique<Bench::WebViewPainted>(login->webPane()->view(), [&, login] {
                    Bench::emitLine("PARTNER_PAINTED", double(Bench::wallNs()));
                    Bench::emitLine("GAP_PARTNER", gaps.take());
                    // The operator follows the start link once the page is up; no
                    // one reacts to a page in under OperatorReactionMs.
                    QTimer::singleShot(OperatorReactionMs, login, [&, login] {
                        Bench::emitLine("GAP_OPERATOR", gaps.take());
                        Bench::emitLine("START_CLICK", double(Bench::wallNs()));
                        login->webPane()->page()->runJavaScript(
                            QStringLiteral("document.getElementById('start').click()"));
                    });
                });
            });
        }
        auto *next = qobject_cast<OverviewPageViewController *>(window.centralWidget());
        if (next && next != overview) {
            overview = next;
            QTimer::singleShot(0, next, [next] { next->StartButton()->click(); });
        }
        if (painted || !window.splitView()) return;
        QListView *table = window.splitView()->left()->table()->menuTable();
        painted = std::make_unique<Bench::FirstPaint>(
            table, [table] { return table->model() && table->model()->rowCount() > 0; }, atList);
    };
    window.installEventFilter(&watch);

    startInWindow(window);
    return app.exec();
}
