/*
 * Reports a fatal signal or an uncaught exception once per run, then ends the process with the
 * signal's default action. Handlers touch only static buffers. refreshFacts runs each second on
 * the main thread, keeps two copies of the report's facts and publishes one by swapping an index.
 * A crashing thread freezes the published copy, writes time, description and stack into fixed
 * buffers, wakes the sender thread through a pipe and waits on a second pipe for at most
 * ReportWaitMs. The sender thread, started at installation, redacts the buffers and posts them as
 * a blocking type 12 request; handleException builds the same report for exceptions raised in
 * ordinary code.
 */
#include "core/base/CrashReporter.h"
#include "core/base/AppDelegate.h"
#include "core/base/AppLogDelegate.h"
#include "core/base/Redaction.h"
#include "core/base/Settings.h"
#include "core/base/ZevLogSender.h"
#include <QCoreApplication>
#include <QDateTime>
#include <QTimer>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <execinfo.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>

namespace {

// ---- state shared with the handlers; written ahead, read when crashing ----

struct Facts {
    // Fixed-size NUL-terminated UTF-8 texts filled by copyText, cut at size-1 bytes, so a handler
    // reads them without allocating.
    char version[64];
    char serial[128];
    char token[256];
    char product[256];
    char bundle[128];
    char uuid[64];
    bool hasProduct;
    long utcOffset;   // seconds east of UTC, for the report's local time
};
// Two prepared copies and the index of the one to read: the main thread
// writes the other copy and then swaps the index, so a handler never reads a
// copy being written. Once a report has begun nothing is rewritten.
Facts g_factsBuffers[2];
std::atomic<int> g_factsIndex{0};
// The copy the report in progress reads (taken when it begins).
std::atomic<const Facts *> g_reportFacts{nullptr};

// Before a report begins this gives the currently published copy; after enterReport it always
// gives the frozen copy, so the handler, addTimeText and the sender thread all read the same
// facts.
const Facts &reportFacts()
{
    const Facts *f = g_reportFacts.load();
    return f ? *f : g_factsBuffers[g_factsIndex.load()];
}

// Static buffers, so no handler allocates. composeReport fills the log and message before the wake
// byte is written, and the sender thread reads them only after reading that byte.
char g_crashLog[96 * 1024];
char g_crashMsg[8 * 1024];
char g_description[2048];

// Later reports, from other threads or from handleException, are still counted in g_handled but
// are not sent.
constexpr int kMaxReports = 1;
std::atomic<int> g_handled{0};
// Set by the storm guard and never cleared, so once set it stays for the rest of the run.
std::atomic<bool> g_stopped{false};
std::atomic<long long> g_lastSignalNs{0};
std::atomic<int> g_burst{0};
// The first thread to enter (old value 0) reports; every later one waits or ends.
std::atomic<int> g_entered{0};
std::atomic<bool> g_installed{false};

// The wake pipe carries handler to sender, the done pipe sender to handler. All four are -1 when
// pipe2 failed, which turns sendAndWait into a no-op.
int g_wakePipe[2] = {-1, -1};
int g_donePipe[2] = {-1, -1};
// A memory file for backtrace_symbols_fd, which needs no malloc, unlike backtrace_symbols. At -1
// the log carries no stack.
int g_traceFd = -1;
pthread_t g_senderThread;
std::atomic<bool> g_senderKnown{false};
std::atomic<pthread_t> g_reportingThread{};

const int kSignals[] = {SIGABRT, SIGSEGV, SIGILL, SIGFPE, SIGBUS};

// Held atomically so setFatalCleanup can run on any thread while a handler reads the pointer
// without a lock.
std::atomic<UncaughtExceptionHandler::FatalCleanup> g_fatalCleanup{nullptr};

// Ends what must not outlive us (our CPU-load processes) before anything else.
void runFatalCleanup()
{
    if (UncaughtExceptionHandler::FatalCleanup f = g_fatalCleanup.load()) f();
}

// ---- async-signal-safe helpers ----

struct Buf {
    char *data;
    size_t cap;
    size_t len = 0;
    // Clears the target, so each Buf over a global buffer starts a fresh text. add() and addInt()
    // append and cut silently at cap-1 bytes.
    Buf(char *d, size_t c) : data(d), cap(c) { data[0] = 0; }
    void add(const char *s)
    {
        while (s && *s && len + 1 < cap) data[len++] = *s++;
        data[len] = 0;
    }
    // Digits are produced backwards, padded with zeros to width, then reversed. E.g. addInt(-5,
    // 3): tmp "5", then "500", then "500-", and reversed this gives "-005".
    void addInt(long v, int width = 0)
    {
        char tmp[24];
        int n = 0;
        const bool negative = v < 0;
        // Negating in unsigned arithmetic also handles LONG_MIN without signed overflow.
        unsigned long u = negative ? 0UL - (unsigned long)v : (unsigned long)v;
        do {
            tmp[n++] = char('0' + u % 10);
            u /= 10;
        } while (u && n < 22);
        while (n < width && n < 22) tmp[n++] = '0';
        if (negative) tmp[n++] = '-';
        char out[24];
        for (int i = 0; i < n; ++i) out[i] = tmp[n - 1 - i];
        out[n] = 0;
        add(out);
    }
    // Reads until end of file or a full buffer. EINTR retries; any other error stops with what has
    // been read.
    void addFd(int fd)
    {
        while (len + 1 < cap) {
            const ssize_t n = read(fd, data + len, cap - len - 1);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            len += size_t(n);
        }
        data[len] = 0;
    }
};

// Allocates, so it is used only on the main thread, never in a handler.
void copyText(char *to, size_t cap, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    const size_t n = qMin(size_t(utf8.size()), cap - 1);
    memcpy(to, utf8.constData(), n);
    to[n] = 0;
}

// A monotonic clock, so a wall-clock change moves neither the storm window nor the wait deadline.
long long monotonicNs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

// "yyyy/MM/dd-HH:mm:ss" in local time without localtime() (not signal-safe).
void addTimeText(Buf &b)
{
    // Converts days since 1970 into a civil date with integer arithmetic only. E.g. t = 0 with
    // offset 0 gives days 719468, era 4, doe 135080, yoe 369, doy 306, mp 10, d 1, m 1 and y 1970,
    // which prints 1970/01/01-00:00:00.
    long long t = (long long)time(nullptr) + reportFacts().utcOffset;
    long long days = t / 86400, secs = t % 86400;
    // Division truncates toward zero, so a time before 1970 leaves a negative remainder; this
    // borrows one day.
    if (secs < 0) {
        secs += 86400;
        --days;
    }
    // Counts days from 0000-03-01, so each 146097-day era starts on 1 March and a leap day falls
    // at the end of its year.
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned doe = unsigned(days - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    const long long y = (long long)yoe + era * 400 + (m <= 2);
    b.addInt(long(y), 4);
    b.add("/");
    b.addInt(m, 2);
    b.add("/");
    b.addInt(d, 2);
    b.add("-");
    b.addInt(long(secs / 3600), 2);
    b.add(":");
    b.addInt(long(secs / 60 % 60), 2);
    b.add(":");
    b.addInt(long(secs % 60), 2);
}

// Literal strings that both a handler and signalReason can return, so both paths produce the same
// text.
const char *reasonText(int sig)
{
    switch (sig) {
    case SIGILL: return "SIGILL -- 程序非法指令信號\n";
    case SIGABRT: return "SIGABRT -- 程序中止命令中止信號\n";
    case SIGFPE: return "SIGFPE -- 程序浮點異常信號\n";
    case SIGBUS: return "SIGBUS -- 程序內存字節未對齊中止信號\n";
    case SIGSEGV: return "SIGSEGV -- 程序無效內存中止信號\n";
    default: return nullptr;
    }
}

void setDescriptionForSignal(int sig)
{
    Buf d(g_description, sizeof g_description);
    if (const char *text = reasonText(sig)) {
        d.add(text);
    } else {
        d.add("Signal ");
        d.addInt(sig);
        d.add(" was raised!");
    }
}

// Fills the report buffers from g_description and the current stack.
void composeReport()
{
    char timeText[40];
    {
        Buf t(timeText, sizeof timeText);
        addTimeText(t);
    }
    Buf log(g_crashLog, sizeof g_crashLog);
    log.add(timeText);
    log.add("\n");
    log.add(g_description);
    log.add("\n");
    if (g_traceFd >= 0) {
        void *frames[128];
        const int n = ::backtrace(frames, 128);
        // The file is emptied and rewound for each report so the log holds only this stack; the
        // second lseek rewinds it for reading back.
        if (ftruncate(g_traceFd, 0) == 0 && lseek(g_traceFd, 0, SEEK_SET) == 0) {
            backtrace_symbols_fd(frames, n, g_traceFd);
            if (lseek(g_traceFd, 0, SEEK_SET) == 0) log.addFd(g_traceFd);
        }
    }
    const Facts &facts = reportFacts();
    Buf msg(g_crashMsg, sizeof g_crashMsg);
    if (facts.hasProduct) {
        msg.add("Product: ");
        msg.add(facts.product);
        msg.add("\n");
    }
    msg.add("BundleID: ");
    msg.add(facts.bundle);
    msg.add("\n");
    msg.add("Log UUID: ");
    msg.add(facts.uuid);
    msg.add("\n");
    msg.add("Exception Description (");
    msg.add(timeText);
    msg.add("):\n");
    msg.add(g_description);
    msg.add("\n\n");
}

// Wakes the sender thread and waits for it, bounded.
void sendAndWait()
{
    // Without both pipes no sender thread exists, so this returns at once and the process ends
    // unreported.
    if (g_wakePipe[1] < 0 || g_donePipe[0] < 0) return;
    char c = 'w';
    while (write(g_wakePipe[1], &c, 1) < 0 && errno == EINTR) {}
    // The deadline is absolute, so a poll cut short by EINTR resumes with only the time left; with
    // ReportWaitMs 15000 the wait lasts at most about 15 s.
    const long long deadline = monotonicNs() + (long long)UncaughtExceptionHandler::ReportWaitMs * 1000000LL;
    for (;;) {
        const long long left = (deadline - monotonicNs()) / 1000000LL;
        if (left <= 0) return;
        pollfd p{g_donePipe[0], POLLIN, 0};
        const int r = poll(&p, 1, int(left));
        // Any readable byte on the done pipe ends the wait, and so does any poll error other than
        // EINTR.
        if (r > 0) return;
        if (r < 0 && errno != EINTR) return;
    }
}

[[noreturn]] void dieWith(int sig)
{
    // Every handler has already called this, so a FatalCleanup must tolerate being run twice.
    runFatalCleanup();
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    // Restores the default action and unblocks the signal, which stays blocked while its own
    // handler runs, so raise() ends the process as the signal dictates. _exit is reached only if
    // raise returns, e.g. SIGSEGV (11) exits with 139.
    sigaction(sig, &sa, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
    _exit(128 + sig);
}

// Returns true when this thread should report; false means another crash is
// already being reported (the caller then waits for the end) or reporting
// runs on this very thread (a crash inside the reporter: end at once).
bool enterReport(int sig)
{
    // A crash on the sender thread ends at once, since a report would wait on this very thread.
    if (g_senderKnown.load() && pthread_equal(pthread_self(), g_senderThread)) dieWith(sig);
    // fetch_add gives 0 to exactly one thread even when several crash together.
    if (g_entered.fetch_add(1) == 0) {
        g_reportingThread.store(pthread_self());
        // From here on refreshFacts() leaves both copies alone.
        g_reportFacts.store(&g_factsBuffers[g_factsIndex.load()]);
        return true;
    }
    if (pthread_equal(pthread_self(), g_reportingThread.load())) dieWith(sig);
    // Another thread reports; it ends the process when done.
    const timespec pause{0, 100 * 1000 * 1000};
    // 15000/100 + 20 = 170 pauses of 100 ms, about 17 s, longer than the reporter's 15 s wait, so
    // the reporting thread normally ends the process first.
    for (int i = 0; i < (UncaughtExceptionHandler::ReportWaitMs / 100) + 20; ++i) nanosleep(&pause, nullptr);
    dieWith(sig);
}

// The storm guard for signal-made exceptions; false once reporting stopped.
bool signalStormAllows()
{
    const long long now = monotonicNs();
    const long long last = g_lastSignalNs.load();
    // Each signal within 5 s of the previous one adds to the burst. E.g. signals one second apart:
    // the tenth finds the burst at 9 and sets g_stopped. A longer gap resets the burst to 1 but
    // does not clear g_stopped.
    if (last != 0 && now - last <= 5000000000LL) {
        if (g_burst.fetch_add(1) >= 9) g_stopped = true;
    } else {
        g_burst = 1;
    }
    g_lastSignalNs = now;
    return !g_stopped.load();
}

void onSignal(int sig, siginfo_t *, void *)
{
    runFatalCleanup();
    enterReport(sig);
    // The guard is evaluated first, so g_handled rises only when the guard allows.
    if (signalStormAllows() && g_handled.fetch_add(1) + 1 <= kMaxReports) {
        setDescriptionForSignal(sig);
        composeReport();
        sendAndWait();
    }
    dieWith(sig);
}

void onTerminate()
{
    runFatalCleanup();
    enterReport(SIGABRT);
    if (g_handled.fetch_add(1) + 1 <= kMaxReports) {
        Buf d(g_description, sizeof g_description);
        // Rethrowing is the only way to read what() from an exception_ptr; with no current
        // exception, terminate was called directly.
        if (std::exception_ptr current = std::current_exception()) {
            try {
                std::rethrow_exception(current);
            } catch (const std::exception &e) {
                d.add(e.what());
            } catch (...) {
                d.add("Unknown exception");
            }
        } else {
            d.add("terminate called without an active exception");
        }
        composeReport();
        sendAndWait();
    }
    dieWith(SIGABRT);
}

// The one thread that turns a prepared report into a request.
void senderLoop()
{
    // Recorded so that enterReport can recognise a crash on this thread.
    g_senderThread = pthread_self();
    g_senderKnown = true;
    for (;;) {
        char c;
        const ssize_t n = read(g_wakePipe[0], &c, 1);
        if (n < 0 && errno == EINTR) continue;
        // End of file, when the write end is closed at exit, or an error ends the loop so that the
        // atexit join returns.
        if (n <= 0) return;
        // Redaction and QString work allocate, so they happen here, on an ordinary thread, rather
        // than in the handler.
        const Facts &facts = reportFacts();
        QVariantMap params{
            {QStringLiteral("CRASH_LOG"), Redaction::redact(QString::fromUtf8(g_crashLog))},
            {QStringLiteral("CRASH_MSG"), Redaction::redact(QString::fromUtf8(g_crashMsg))},
            {QStringLiteral("OS"), QStringLiteral("OSX")},
            {QStringLiteral("TYPE"), QStringLiteral("QMV")},
            {QStringLiteral("VERSION"), QString::fromUtf8(facts.version)},
            {QStringLiteral("IMEI"), QString::fromUtf8(facts.serial)},
            {QStringLiteral("SERIAL"), QString::fromUtf8(facts.serial)},
            {QStringLiteral("TOKEN"), QString::fromUtf8(facts.token)},
        };
        // The blocking type 12 post; postToServerWithTypeSync runs it on its own worker thread, so
        // the main loop is not needed.
        CustomAPI::postToServerWithTypeSync(12, params, CustomAPI::FormTimeoutMs);
        const char done = 'd';
        // Done is signalled whether the post succeeded or not; the handler needs only to know that
        // the attempt has ended.
        while (write(g_donePipe[1], &done, 1) < 0 && errno == EINTR) {}
    }
}

// Null strings become empty strings, so each report field is present as a string.
QString stringOrEmpty(const QString &s) { return s.isNull() ? QString(QLatin1String("")) : s; }
}   // namespace

void UncaughtExceptionHandler::installUncaughtExceptionHandler()
{
    // exchange makes every later call a no-op.
    if (g_installed.exchange(true)) return;

    refreshFacts();
    // Keep the prepared facts current: the serial number and token arrive later.
    if (QCoreApplication::instance()) {
        // Parented to the application and firing each second. Without an application only the
        // facts gathered at installation are used.
        auto *timer = new QTimer(QCoreApplication::instance());
        timer->setInterval(1000);
        QObject::connect(timer, &QTimer::timeout, [] { refreshFacts(); });
        timer->start();
    }

    // backtrace() loads its unwinder on first use; do that now, not in a handler.
    void *frames[4];
    ::backtrace(frames, 4);
    // With MFD_CLOEXEC, neither this file nor the pipes below are inherited by child processes
    // that are later executed.
    g_traceFd = memfd_create("corvane-crash-trace", MFD_CLOEXEC);

    if (pipe2(g_wakePipe, O_CLOEXEC) != 0 || pipe2(g_donePipe, O_CLOEXEC) != 0) {
        g_wakePipe[0] = g_wakePipe[1] = g_donePipe[0] = g_donePipe[1] = -1;
    } else {
        // Joined at exit: closing the wake pipe ends its loop.
        static std::thread sender(senderLoop);
        // Closing the write end gives the sender end of file, so join() returns. A thread cannot
        // join itself, so if exit runs on the sender thread, the thread is detached instead.
        std::atexit([] {
            if (!sender.joinable()) return;
            if (sender.get_id() == std::this_thread::get_id()) {
                sender.detach();
                return;
            }
            ::close(g_wakePipe[1]);
            g_wakePipe[1] = -1;
            sender.join();
        });
    }

    // An alternate stack, so a stack overflow can still be reported.
    static char *altStack = new char[256 * 1024];
    stack_t ss;
    memset(&ss, 0, sizeof ss);
    ss.ss_sp = altStack;
    ss.ss_size = 256 * 1024;
    // The alternate stack is registered for the calling thread; SA_ONSTACK below makes the
    // handlers switch to it there.
    sigaltstack(&ss, nullptr);

    std::set_terminate(onTerminate);
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_sigaction = onSignal;
    // SA_SIGINFO selects the three-argument handler; the empty mask blocks no other signal while
    // it runs.
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    for (int sig : kSignals) sigaction(sig, &sa, nullptr);
}

void UncaughtExceptionHandler::setFatalCleanup(FatalCleanup cleanup) { g_fatalCleanup.store(cleanup); }

void UncaughtExceptionHandler::refreshFacts()
{
    // Everything is gathered into a local copy first, because these calls allocate and the
    // published copies must only ever receive a finished struct.
    const ReportFacts facts = AppLogDelegate::facts();
    Facts f;
    memset(&f, 0, sizeof f);
    copyText(f.version, sizeof f.version, Settings::instance().appVersion);
    copyText(f.serial, sizeof f.serial, facts.serialNumber);
    copyText(f.token, sizeof f.token, AppDelegate::shared().ExamToken);
    f.hasProduct = facts.modelNameFromWeb.has_value();
    if (f.hasProduct) copyText(f.product, sizeof f.product, *facts.modelNameFromWeb);
    copyText(f.bundle, sizeof f.bundle, AppLogDelegate::bundleIdentifier());
    copyText(f.uuid, sizeof f.uuid, ZevLogSender::sharedInstance().uuid());
    f.utcOffset = QDateTime::currentDateTime().offsetFromUtc();
    // Written into the copy no handler reads, then published whole.
    if (g_entered.load() != 0) return;
    // E.g. with index 0, buffer 1 is written and index 1 is then published; handlers read buffer 0
    // until that store.
    const int spare = 1 - g_factsIndex.load();
    g_factsBuffers[spare] = f;
    g_factsIndex.store(spare);
}

QStringList UncaughtExceptionHandler::backtrace()
{
    void *frames[128];
    const int n = ::backtrace(frames, 128);
    QStringList lines;
    // backtrace_symbols allocates one block that is freed here; if it fails, the list stays empty.
    if (char **symbols = backtrace_symbols(frames, n)) {
        for (int i = 0; i < n; ++i) lines << QString::fromLocal8Bit(symbols[i]);
        free(symbols);
    }
    return lines;
}

QString UncaughtExceptionHandler::signalReason(int signal)
{
    if (const char *text = reasonText(signal)) return QString::fromUtf8(text);
    return QStringLiteral("Signal %1 was raised!").arg(signal);
}

QVariantMap UncaughtExceptionHandler::commonReportFields()
{
    // stringOrEmpty turns null texts into empty ones, so the six fields always exist.
    const ReportFacts facts = AppLogDelegate::facts();
    return QVariantMap{
        {QStringLiteral("OS"), QStringLiteral("OSX")},
        {QStringLiteral("TYPE"), QStringLiteral("QMV")},
        {QStringLiteral("VERSION"), stringOrEmpty(Settings::instance().appVersion)},
        {QStringLiteral("IMEI"), stringOrEmpty(facts.serialNumber)},
        {QStringLiteral("SERIAL"), stringOrEmpty(facts.serialNumber)},
        {QStringLiteral("TOKEN"), stringOrEmpty(AppDelegate::shared().ExamToken)},
    };
}

QString UncaughtExceptionHandler::crashMessage(const QString &timeText, const QString &description)
{
    const ReportFacts facts = AppLogDelegate::facts();
    QString text;
    // The same layout that composeReport writes, here built with QString for ordinary code.
    if (facts.modelNameFromWeb) text += QStringLiteral("Product: %1\n").arg(*facts.modelNameFromWeb);
    text += QStringLiteral("BundleID: %1\n").arg(AppLogDelegate::bundleIdentifier());
    text += QStringLiteral("Log UUID: %1\n").arg(ZevLogSender::sharedInstance().uuid());
    text += QStringLiteral("Exception Description (%1):\n%2\n\n").arg(timeText, description);
    return text;
}

QString UncaughtExceptionHandler::crashLog(const QString &timeText, const QString &description,
                                           const QStringList &stack)
{
    QString text = QStringLiteral("%1\n%2\n").arg(timeText, description);
    for (const QString &line : stack) text += line + QLatin1Char('\n');
    return text;
}

void UncaughtExceptionHandler::handleException(const CrashException &exception)
{
    // Blocking type 12, no target, so no reply is delivered.
    handleException(exception, false, nullptr, {}, QVariant());
}

void UncaughtExceptionHandler::handleException(const CrashException &exception, bool asynchronously, QObject *target,
                                               CustomAPI::Reply onReply, const QVariant &identifier)
{
    // Only an exception carrying both keys counts as signal-made and goes through the storm guard;
    // every exception is dropped once reporting has stopped.
    const bool signalMade = exception.userInfo.contains(QLatin1String(SignalKey))
                            && exception.userInfo.contains(QLatin1String(AddressesKey));
    if (signalMade && !signalStormAllows()) return;
    if (g_stopped.load()) return;
    // Counted before the cap check, so exceptions beyond kMaxReports still raise handledCount and
    // build their texts, but they are not sent.
    const int handled = g_handled.fetch_add(1) + 1;

    QStringList stack = exception.callStackSymbols;
    // Without symbol texts, the addresses stored under AddressesKey serve as the stack.
    if (stack.isEmpty()) stack = exception.userInfo.value(QLatin1String(AddressesKey)).toStringList();
    const QString timeText = QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd-HH:mm:ss"));
    QVariantMap params = commonReportFields();
    params.insert(QStringLiteral("CRASH_MSG"), Redaction::redact(crashMessage(timeText, exception.reason)));
    params.insert(QStringLiteral("CRASH_LOG"), Redaction::redact(crashLog(timeText, exception.reason, stack)));

    if (handled > kMaxReports) return;
    if (asynchronously) {
        // Type 11 goes through the main loop, and the reply reaches target through CustomAPI's own
        // delivery.
        CustomAPI::postToServerWithType(11, params, target, onReply, identifier);
        return;
    }
    // Blocks until the reply or the form timeout. The reply is then queued to the main loop and
    // handed over only while target exists.
    const QVariantMap reply = CustomAPI::postToServerWithTypeSync(12, params, CustomAPI::FormTimeoutMs);
    if (target && onReply) {
        QPointer<QObject> guard(target);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, onReply, reply, identifier] {
                if (guard) onReply(reply, identifier);
            },
            Qt::QueuedConnection);
    }
}

int UncaughtExceptionHandler::handledCount() { return g_handled.load(); }

bool UncaughtExceptionHandler::reportingStopped() { return g_stopped.load(); }
