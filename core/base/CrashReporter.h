#pragma once
// Crash reports: an uncaught C++ exception (std::terminate) or a fatal signal
// sends one report per run to "api/app/crash" and the process then ends with
// the signal's default action.
//
// The signal handler does only async-signal-safe work: it writes the report
// into buffers prepared in advance, wakes a sender thread that was started at
// installation (through a pipe) and waits for it at most ReportWaitMs. The
// sender thread posts the report; if it cannot (a lock held by the crashed
// thread, a dead network) the wait runs out and the process ends anyway.
#include "core/base/CustomAPI.h"
#include <QString>
#include <QStringList>
#include <QVariantMap>

// What the report says about the failure (a signal or an exception).
struct CrashException {
    QString name;
    QString reason;   // also its description
    QVariantMap userInfo;   // signal-made: the two keys below
    QStringList callStackSymbols;
};

class UncaughtExceptionHandler {
public:
    static constexpr const char *SignalExceptionName = "UncaughtExceptionHandlerSignalExceptionName";
    static constexpr const char *SignalKey = "UncaughtExceptionHandlerSignalKey";
    static constexpr const char *AddressesKey = "UncaughtExceptionHandlerAddressesKey";
    static constexpr int ReportWaitMs = 15000;

    // Installs the terminate handler and the handler of SIGABRT, SIGSEGV,
    // SIGILL, SIGFPE and SIGBUS, starts the sender thread and keeps the
    // report's facts fresh (once a second). Main thread, once.
    static void installUncaughtExceptionHandler();

    // Called first by the handlers, from a crashing thread or a signal
    // handler: it must be async-signal-safe. Any thread.
    using FatalCleanup = void (*)() noexcept;
    static void setFatalCleanup(FatalCleanup cleanup);

    // The current call stack, up to 128 symbol texts, innermost first.
    static QStringList backtrace();

    // The reason text of a signal ("SIGSEGV -- ...\n").
    static QString signalReason(int signal);

    // Reports an exception from ordinary code (main thread): blocking type 12,
    // or type 11 with the reply to target when asynchronously.
    static void handleException(const CrashException &exception);
    static void handleException(const CrashException &exception, bool asynchronously, QObject *target,
                                CustomAPI::Reply onReply, const QVariant &identifier);

    // The six fields a crash report and a feedback message share: OS, TYPE,
    // VERSION, IMEI, SERIAL, TOKEN. Main thread.
    static QVariantMap commonReportFields();
    // "Product: ...\nBundleID: ...\nLog UUID: ...\nException Description (time):\n...\n\n". Main thread.
    static QString crashMessage(const QString &timeText, const QString &description);
    // "time\ndescription\n" and one line per stack entry.
    static QString crashLog(const QString &timeText, const QString &description, const QStringList &stack);

    // Copies the facts the handlers need into their buffers. Main thread.
    static void refreshFacts();

    // The storm guard and report count, as the handlers see them (tests).
    static int handledCount();
    static bool reportingStopped();
};
