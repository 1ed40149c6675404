/*
 * Runs the corvane_crashchild helper in modes that fault, throw or abort. Its environment aims the
 * crash service, log upload and extra CA at the local service s_standIn, which records each form
 * posted to /api/app/crash. Tests check that each run posts exactly one report and that the
 * timestamped CRASH_LOG and multi-line CRASH_MSG have the right shape. They also check the device,
 * token and version fields, and that the child still ends by crashing when the service refuses or
 * never answers. Two further tests call UncaughtExceptionHandler in-process to check that only the
 * first report is sent, that reporting stops at the tenth, and what the fixed signal texts are.
 */
#include <gtest/gtest.h>
#include "autotests/support/StandInSuite.h"
#include "core/base/AppLogDelegate.h"
#include "core/base/CrashReporter.h"
#include "core/base/Settings.h"
#include "core/base/ZevLogSender.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest/QTest>
#include <optional>

namespace {
// The shared s_standIn keeps requests and scripts across tests, so tests that depend on a clean
// record or set a script call reset().
class CrashReports : public StandInSuite {
protected:
    // The child's exit status, the wall time from start to exit, and its stderr for failure
    // messages.
    struct Run {
        QProcess::ExitStatus status;
        qint64 ms;
        QString stderrText;
    };
    // Runs the helper until it ends (30 s at most).
    static Run runChild(const QStringList &args, const QString &apiBase = QString())
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A non-empty apiBase lets a test aim reports at an address with no listener; otherwise
        // they go to s_standIn.
        env.insert("CORVANE_API_BASE", apiBase.isEmpty() ? s_standIn->baseUrl() : apiBase);
        env.insert("CORVANE_LOGGER_URL", s_standIn->baseUrl() + "logger/api/upload_log");
        env.insert("CORVANE_EXTRA_CA", s_standIn->caPath());
        // Fixed so the report's VERSION field can be compared exactly.
        env.insert("CORVANE_APP_VERSION", "9.8.7");
        child.setProcessEnvironment(env);
        QElapsedTimer clock;
        clock.start();
        child.start(QCoreApplication::applicationDirPath() + "/corvane_crashchild", args);
        EXPECT_TRUE(child.waitForStarted(5000));
        // EXPECT rather than ASSERT, so a hung child still yields a Run whose status and time show
        // the failure.
        EXPECT_TRUE(child.waitForFinished(30000)) << "the crashing child hung";
        return Run{child.exitStatus(), clock.elapsed(), QString::fromLocal8Bit(child.readAllStandardError())};
    }
    // Expects exactly one crash request after a settling pause and returns its form. With no
    // request it returns an empty object, so callers' lookups read empty strings instead of
    // failing on an empty array.
    static QJsonObject onlyReport()
    {
        QTest::qWait(300);   // a second report, if any, would be in by now
        const QJsonArray reports = s_standIn->requests("/api/app/crash");
        EXPECT_EQ(reports.size(), 1);
        return reports.isEmpty() ? QJsonObject() : reports.first().toObject().value("form").toObject();
    }
};

// The log's first line: a four-digit year, slash, month, slash, day, a dash, then hh:mm:ss and a
// newline.
const QRegularExpression kTimeLine(QStringLiteral("^\\d{4}/\\d\\d/\\d\\d-\\d\\d:\\d\\d:\\d\\d\\n"));
}   // namespace

TEST_F(CrashReports, SegmentationFaultSendsOneReportAndEndsBySignal)
{
    const Run run = runChild({"segv", "tok-crash-1"});
    // CrashExit shows the child still ended by a signal after the report was sent.
    EXPECT_EQ(run.status, QProcess::CrashExit) << run.stderrText.toStdString();
    const QJsonObject form = onlyReport();
    const QString log = form.value("CRASH_LOG").toString();
    ASSERT_TRUE(kTimeLine.match(log).hasMatch()) << log.toStdString();
    const QStringList lines = log.split('\n');
    // split drops the newline that signalReason appends, so the second line equals the reason text
    // alone.
    EXPECT_EQ(lines.value(1), QString::fromUtf8("SIGSEGV -- 程序無效內存中止信號"));
    EXPECT_GT(lines.size(), 5);   // the call stack follows
    EXPECT_TRUE(log.contains("corvane_crashchild")) << log.toStdString();

    const QString msg = form.value("CRASH_MSG").toString();
    // Product line, bundle id, an upper-case 8-4-4-4-12 log UUID, the description header with its
    // timestamp, then the reason. The message ends in three newlines: the reason's own and two
    // more.
    const QRegularExpression msgShape(
        QString::fromUtf8("^Product: MacBook Pro \\(13-inch, 2020\\)\\nBundleID: app\\.corvane\\.Corvane\\n"
                          "Log UUID: [0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\n"
                          "Exception Description \\(\\d{4}/\\d\\d/\\d\\d-\\d\\d:\\d\\d:\\d\\d\\):\\n"
                          "SIGSEGV -- 程序無效內存中止信號\\n\\n\\n$"));
    EXPECT_TRUE(msgShape.match(msg).hasMatch()) << msg.toStdString();

    EXPECT_EQ(form.value("OS").toString(), "OSX");
    EXPECT_EQ(form.value("TYPE").toString(), "QMV");
    EXPECT_EQ(form.value("VERSION").toString(), "9.8.7");
    // Both IMEI and SERIAL carry the machine serial.
    EXPECT_EQ(form.value("IMEI").toString(), "C02CRASH01");
    EXPECT_EQ(form.value("SERIAL").toString(), "C02CRASH01");
    EXPECT_EQ(form.value("TOKEN").toString(), "tok-crash-1");
}

TEST_F(CrashReports, UncaughtExceptionSendsOneReportAndNotTheFollowingAbort)
{
    // Reset before each mode so onlyReport counts only this run's requests. Exactly one report
    // means the abort that follows the uncaught exception sends none.
    for (const char *mode : {"throw", "throw-thread"}) {
        s_standIn->reset();
        const Run run = runChild({mode});   // before login: no token
        EXPECT_EQ(run.status, QProcess::CrashExit) << mode;
        const QJsonObject form = onlyReport();
        const QString log = form.value("CRASH_LOG").toString();
        ASSERT_TRUE(kTimeLine.match(log).hasMatch()) << log.toStdString();
        EXPECT_EQ(log.split('\n').value(1), QString(mode) == "throw" ? "corvane test exception" : "worker exception")
            << mode;
        // With no token argument the TOKEN field is still sent, as an empty string.
        EXPECT_TRUE(form.contains("TOKEN"));
        EXPECT_EQ(form.value("TOKEN").toString(), "");
    }
}

// The facts a handler reads are never rewritten under it: the report holds one
// complete set, whichever was current when the fault came.
TEST_F(CrashReports, FactsRewrittenDuringAFaultStayWhole)
{
    // The child keeps replacing its facts with one of two sets of different lengths. All three
    // checked fields must come from the same set.
    const Run run = runChild({"segv-refreshing"});
    EXPECT_EQ(run.status, QProcess::CrashExit) << run.stderrText.toStdString();
    const QJsonObject form = onlyReport();
    const QString serial = form.value("IMEI").toString();
    const QString token = form.value("TOKEN").toString();
    const QString msg = form.value("CRASH_MSG").toString();
    EXPECT_EQ(form.value("SERIAL").toString(), serial);
    if (serial == "C02AAAAAAAAA") {
        EXPECT_EQ(token, "tok-aaaa");
        EXPECT_TRUE(msg.startsWith("Product: Product A\n")) << msg.toStdString();
    } else {
        EXPECT_EQ(serial, "C02BBBBBBBBBBBBBBBBB");
        EXPECT_EQ(token, "tok-bbbbbbbbbbbbbbbb");
        EXPECT_TRUE(msg.startsWith("Product: Product BBBBBBBBBB\n")) << msg.toStdString();
    }
}

TEST_F(CrashReports, TwoThreadsFaultingAtOnceSendOneReport)
{
    const Run run = runChild({"segv-twice"});
    EXPECT_EQ(run.status, QProcess::CrashExit);
    // onlyReport's count of exactly one is the whole check.
    onlyReport();
}

TEST_F(CrashReports, UnreachableOrSilentServiceStillEndsTheProcess)
{
    // Nothing listens: the report fails at once.
    const Run refused = runChild({"abort"}, QStringLiteral("https://127.0.0.1:1/"));
    EXPECT_EQ(refused.status, QProcess::CrashExit);
    EXPECT_LT(refused.ms, 15000);

    // The service accepts and never answers: the wait is bounded.
    s_standIn->script({{"path", "/api/app/crash"}, {"delay", 40}, {"json", QJsonObject{{"RESULT", 0}}}});
    const Run silent = runChild({"segv"});
    EXPECT_EQ(silent.status, QProcess::CrashExit);
    EXPECT_LT(silent.ms, UncaughtExceptionHandler::ReportWaitMs + 5000);
    // Drops the delay script so later tests get prompt replies.
    s_standIn->reset();
}

// In-process reports: the first is sent, later ones only counted.
TEST_F(CrashReports, HandleExceptionSendsOnlyTheFirstOfARun)
{
    // Set for this test and cleared at its end, so the helper-less tests that follow do not see
    // these facts.
    AppLogDelegate::setFactsProvider([] { return ReportFacts{"C02INPROC1", "MacBook Air", std::nullopt}; });
    QObject target;
    std::optional<QVariantMap> reply;
    CrashException e{"NSInvalidArgumentException", "bad argument", {}, {"frame 0", "frame 1"}};
    // Sent in-process; the reply callback runs in target's context and receives the service's
    // answer map, awaited for up to 8 s below.
    UncaughtExceptionHandler::handleException(
        e, true, &target, [&](const QVariantMap &r, const QVariant &) { reply = r; }, QVariantMap());
    ASSERT_TRUE(QTest::qWaitFor([&] { return reply.has_value(); }, 8000));
    EXPECT_EQ(reply->value("RESULT").toInt(), 0);
    const QJsonObject form = onlyReport();
    // The log ends with the reason and then each stack frame on its own line.
    EXPECT_TRUE(form.value("CRASH_LOG").toString().endsWith("\nbad argument\nframe 0\nframe 1\n"));
    // No product name known: the message starts with the bundle id.
    EXPECT_TRUE(form.value("CRASH_MSG").toString().startsWith("BundleID: "))
        << form.value("CRASH_MSG").toString().toStdString();
    EXPECT_EQ(form.value("IMEI").toString(), "C02INPROC1");
    EXPECT_TRUE(
        form.value("CRASH_MSG").toString().contains("Log UUID: " + ZevLogSender::sharedInstance().uuid() + "\n"));

    // A burst of signal-made exceptions: counted, not sent, and reporting stops at the tenth.
    s_standIn->reset();
    // Built the way a signal becomes an exception: the signal name, the reason text, and userInfo
    // holding the signal number and call addresses.
    const CrashException signalMade{
        UncaughtExceptionHandler::SignalExceptionName,
        UncaughtExceptionHandler::signalReason(SIGSEGV),
        {{UncaughtExceptionHandler::SignalKey, SIGSEGV}, {UncaughtExceptionHandler::AddressesKey, QStringList{"a"}}},
        {}};
    for (int i = 0; i < 9; ++i) UncaughtExceptionHandler::handleException(signalMade);
    EXPECT_FALSE(UncaughtExceptionHandler::reportingStopped());
    UncaughtExceptionHandler::handleException(signalMade);
    EXPECT_TRUE(UncaughtExceptionHandler::reportingStopped());
    EXPECT_EQ(UncaughtExceptionHandler::handledCount(), 10);
    QTest::qWait(300);
    // None of the signal-made exceptions reached the service.
    EXPECT_TRUE(s_standIn->requests("/api/app/crash").isEmpty());
    AppLogDelegate::setFactsProvider({});
}

TEST(CrashTexts, SignalReasons)
{
    // Each known signal maps to its name plus a fixed text and a trailing newline; any other
    // signal falls back to "Signal N was raised!" with no newline.
    EXPECT_EQ(UncaughtExceptionHandler::signalReason(SIGILL), QString::fromUtf8("SIGILL -- 程序非法指令信號\n"));
    EXPECT_EQ(UncaughtExceptionHandler::signalReason(SIGABRT), QString::fromUtf8("SIGABRT -- 程序中止命令中止信號\n"));
    EXPECT_EQ(UncaughtExceptionHandler::signalReason(SIGFPE), QString::fromUtf8("SIGFPE -- 程序浮點異常信號\n"));
    EXPECT_EQ(UncaughtExceptionHandler::signalReason(SIGBUS),
              QString::fromUtf8("SIGBUS -- 程序內存字節未對齊中止信號\n"));
    EXPECT_EQ(UncaughtExceptionHandler::signalReason(SIGSEGV), QString::fromUtf8("SIGSEGV -- 程序無效內存中止信號\n"));
    EXPECT_EQ(UncaughtExceptionHandler::signalReason(SIGUSR1), QStringLiteral("Signal %1 was raised!").arg(SIGUSR1));
}
