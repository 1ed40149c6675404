// The application as a process: its command line, and SIGTERM ending it the
// ordinary way (termination trace line and the trace log's last batch).
#include <gtest/gtest.h>
#include "autotests/support/StandIn.h"
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest/QTest>

namespace {
const QString kApp = QStringLiteral(CORVANE_APP_BINARY);

// The process's environment: every address at the stand-in, no entrance code.
QProcessEnvironment environmentFor(const StandIn &standIn)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString base = standIn.baseUrl();
    env.insert("CORVANE_API_BASE", base);
    env.insert("CORVANE_LOGGER_URL", base + "logger/api/upload_log");
    env.insert("CORVANE_QUARROW_BASE", base + "quarrow");
    env.insert("CORVANE_PELMORA_BASE", base + "pelmora");
    env.insert("CORVANE_PORTAL_BASE", base + "portal/");
    env.insert("CORVANE_MODEL_LOOKUP_URL", base + "vendor/sp/product?cc=%1");
    env.insert("CORVANE_WARRANTY_URL", base + "vendor/coverage/");
    env.insert("CORVANE_OFFICIAL_SITE", base + "site/");
    env.insert("CORVANE_EXTRA_CA", standIn.caPath());
    env.insert("CORVANE_PROFILE", "macbookpro-intel-touchbar");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.remove("CORVANE_ENTRANCE_CODE");
    return env;
}

struct AppRun {
    int exitCode = -1;
    QString out, err;
};

AppRun runApp(const QStringList &arguments, const QProcessEnvironment &env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(kApp, arguments);
    AppRun r;
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        r.err = "did not end";
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}
}   // namespace

TEST(CommandLine, AnswersOrRefusesBeforeAnyWindow)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // No display at all: help, version and mistakes need none.
    QProcessEnvironment bare = QProcessEnvironment::systemEnvironment();
    bare.remove("DISPLAY");
    bare.remove("WAYLAND_DISPLAY");
    bare.remove("QT_QPA_PLATFORM");
    bare.remove("CORVANE_ENTRANCE_CODE");
    struct Case {
        QStringList args;
        int status;
        const char *inOutput;
        const char *inError;
    };
    const Case cases[] = {
        {{"--help"}, 0, "--entrance-code-file", nullptr},
        // Every option says what it is for, not only its variable.
        {{"--help"},
         0,
         "--api-base <value> The maker's exam service (ends in /). Environment: CORVANE_API_BASE.",
         nullptr},
        {{"--help"}, 0, "--profile <value> The simulated machine", nullptr},
        {{"--help-all"}, 0, "--entrance-code-file", nullptr},   // listed by --help
        {{"--version"}, 0, "Corvane 1.0.0", nullptr},
        {{"--no-such-option"}, 2, nullptr, "no-such-option"},
        {{"--profile"}, 2, nullptr, "profile"},
        {{"stray"}, 2, nullptr, "stray"},
        {{"--entrance-code", "qrwa26"}, 2, nullptr, "CORVANE_ENTRANCE_CODE"},
        {{"--entrance-code=qrwa26"}, 2, nullptr, "--entrance-code-file"},
        {{"--entrance-code-file", dir.filePath("missing")}, 2, nullptr, "missing"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(qPrintable(c.args.join(' ')));
        const AppRun r = runApp(c.args, bare);
        EXPECT_EQ(r.exitCode, c.status) << qPrintable(r.err);
        if (c.inOutput) {
            EXPECT_TRUE(r.out.simplified().contains(c.inOutput)) << qPrintable(r.out);   // help wraps its lines
        }
        if (c.inError) { EXPECT_TRUE(r.err.contains(c.inError)) << qPrintable(r.err); }
        EXPECT_FALSE(r.err.contains("qrwa26"));   // a code given by mistake is not echoed
    }

    // A profile that does not load: a clear message, before the window.
    QProcessEnvironment offscreen = bare;
    offscreen.insert("QT_QPA_PLATFORM", "offscreen");
    const AppRun bad = runApp({"--profile", "nosuch"}, offscreen);
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_TRUE(bad.err.contains("nosuch")) << qPrintable(bad.err);
}

TEST(Shutdown, SigtermDuringAnExamSendsTheLastTraceBatch)
{
    StandIn standIn;
    ASSERT_TRUE(standIn.start());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile code(dir.filePath("code"));
    ASSERT_TRUE(code.open(QIODevice::WriteOnly));
    code.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    code.write(standIn.entranceCode().toUtf8() + "\n");
    code.close();

    QProcess app;
    app.setProcessEnvironment(environmentFor(standIn));
    app.start(kApp, {"--entrance-code-file", code.fileName()});
    ASSERT_TRUE(app.waitForStarted(10000));
    // Logged in (the exam has its token) and the trace log is uploading.
    ASSERT_TRUE(standIn.waitForRequests("/api/app/exam/start", 1, 60000));
    ASSERT_TRUE(standIn.waitForRequests("/logger/api/upload_log", 1, 30000));
    const QJsonObject login = standIn.requests("/api/app/exam/start").at(0).toObject().value("form").toObject();
    EXPECT_EQ(login.value("ENTRANCE_CODE").toString(), standIn.entranceCode());
    QTest::qWait(1500);
    const qsizetype before = standIn.requests("/logger/api/upload_log").size();

    app.terminate();   // SIGTERM
    ASSERT_TRUE(app.waitForFinished(20000));
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);   // not killed by the signal
    EXPECT_EQ(app.exitCode(), 0);

    const QJsonArray uploads = standIn.requests("/logger/api/upload_log");
    ASSERT_GT(uploads.size(), before);
    QStringList lastMessages;
    QJsonObject last = uploads.last().toObject().value("json").toObject();
    if (last.isEmpty())
        last = QJsonDocument::fromJson(uploads.last().toObject().value("body").toString().toUtf8()).object();
    for (const QJsonValue &line : last.value("DATA").toArray())
        lastMessages << line.toObject().value("MESSAGE").toString();
    EXPECT_FALSE(lastMessages.filter("Signal 15").isEmpty()) << qPrintable(lastMessages.join('\n'));
    EXPECT_TRUE(lastMessages.contains("applicationWillTerminate")) << qPrintable(lastMessages.join('\n'));
}
