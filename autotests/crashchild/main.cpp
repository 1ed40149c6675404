// corvane_crashchild MODE [TOKEN]
// Settings come from the CORVANE_* environment (the stand-in's address and CA).
// MODE: segv (null write from the event loop), throw (uncaught exception from
// the event loop), throw-thread (uncaught exception on a worker thread),
// abort, segv-twice (two threads fault at once), segv-refreshing (a worker
// faults while the main thread keeps rewriting the report's facts).
#include "core/base/AppDelegate.h"
#include "core/base/AppLogDelegate.h"
#include "core/base/CrashReporter.h"
#include "core/base/Settings.h"
#include <QCoreApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <atomic>
#include <chrono>
#include <thread>
#include <sys/resource.h>

namespace {
[[gnu::noinline]] void writeThroughNull(volatile int *p) { *p = 42; }
volatile int *g_null = nullptr;
std::atomic<int> g_factsSet{0};
}

int main(int argc, char **argv)
{
    // No core files from the deliberate crashes.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    QCoreApplication app(argc, argv);
    // The mode is this program's own argument: settings come from the environment only.
    Settings::instance().load(app.arguments().mid(0, 1));
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (argc > 2) AppDelegate::shared().ExamToken = QString::fromLocal8Bit(argv[2]);
    const bool refreshing = mode == QLatin1String("segv-refreshing");
    AppLogDelegate::setFactsProvider([refreshing] {
        if (refreshing) {
            const bool a = g_factsSet.load() == 0;
            return ReportFacts{
                a ? QStringLiteral("C02AAAAAAAAA") : QStringLiteral("C02BBBBBBBBBBBBBBBBB"),
                QStringLiteral("MacBook Pro"),
                std::optional<QString>(a ? QStringLiteral("Product A") : QStringLiteral("Product BBBBBBBBBB"))};
        }
        return ReportFacts{QStringLiteral("C02CRASH01"), QStringLiteral("MacBook Pro"),
                           std::optional<QString>(QStringLiteral("MacBook Pro (13-inch, 2020)"))};
    });
    UncaughtExceptionHandler::installUncaughtExceptionHandler();

    QTimer::singleShot(50, [mode] {
        if (mode == QLatin1String("segv")) {
            writeThroughNull(g_null);
        } else if (mode == QLatin1String("throw")) {
            throw std::runtime_error("corvane test exception");
        } else if (mode == QLatin1String("throw-thread")) {
            std::thread([] { throw std::logic_error("worker exception"); }).join();
        } else if (mode == QLatin1String("abort")) {
            abort();
        } else if (mode == QLatin1String("segv-refreshing")) {
            // A worker faults while the main thread rewrites the report's facts
            // as fast as it can, alternating between two complete sets.
            std::thread([] {
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
                writeThroughNull(g_null);
            }).detach();
            for (unsigned i = 0;; ++i) {
                const bool a = i % 2 == 0;
                g_factsSet = a ? 0 : 1;
                AppDelegate::shared().ExamToken =
                    a ? QStringLiteral("tok-aaaa") : QStringLiteral("tok-bbbbbbbbbbbbbbbb");
                UncaughtExceptionHandler::refreshFacts();
            }
        } else if (mode == QLatin1String("segv-twice")) {
            std::thread other([] { writeThroughNull(g_null); });
            writeThroughNull(g_null);
            other.join();
        }
        fprintf(stderr, "crashchild: unknown mode\n");
        QCoreApplication::exit(3);
    });
    return app.exec();
}
