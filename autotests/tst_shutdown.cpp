// The application as a process: its command line, SIGTERM ending it the
// ordinary way (termination trace line and the trace log's last batch), also
// while the sound server does not answer, and a crash or SIGKILL during the
// temperature item leaving no load process behind, and the window's close
// button ending it while an item's sheet is up.
#include <gtest/gtest.h>
#include "autotests/support/ProcessProbe.h"
#include "autotests/support/ProfileVariant.h"
#include "autotests/support/OwnSoundServer.h"
#include "autotests/support/StandIn.h"
#include <QDir>
#include <algorithm>
#include <csignal>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <functional>
#include <optional>
#include "autotests/support/UiExam.h"
#include "core/base/TableRowToTabNum.h"
#include "autotests/support/CloseRequest.h"   // last: Xlib's macros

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
    env.insert("CORVANE_PELMORA_DOCS_BASE", base + "pelmora-docs");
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

// SIGTERM, then whether the process ended within 30 s; one that did not is
// killed (it is the test's own child), so that no test leaves it running.
bool endsOnSigterm(QProcess &app)
{
    app.terminate();
    const bool ended = app.waitForFinished(30000);
    if (!ended) {
        app.kill();
        app.waitForFinished();
    }
    return ended;
}

// The stand-in's entrance code in a file of dir that only its owner may read,
// as an operator gives it; the file's path, empty when it cannot be written.
QString writeEntranceCode(const QTemporaryDir &dir, const StandIn &standIn)
{
    QFile code(dir.filePath("code"));
    if (!code.open(QIODevice::WriteOnly)) return {};
    code.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    if (code.write(standIn.entranceCode().toUtf8() + "\n") < 0) return {};
    return code.fileName();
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

    // A value the simulated Mac would misread as a working part is refused the same way, by file and field.
    const struct {
        const char *section, *key;
        QJsonValue value;
        const char *named;
    } wrongValues[] = {{"wifi", "rssi", "strong", "wifi.json: rssi"},
                       {"profile", "fanCount", "2", "profile.json: fanCount"}};
    for (const auto &w : wrongValues) {
        ProfileVariant malformed("macbookpro-intel-touchbar", QLatin1String(w.section),
                                 [&w](QJsonObject &o) { o.insert(QLatin1String(w.key), w.value); });
        ASSERT_FALSE(malformed.ok());
        const AppRun wrong = runApp({"--profile", malformed.path()}, offscreen);
        EXPECT_EQ(wrong.exitCode, 2);
        EXPECT_TRUE(wrong.err.contains(w.named)) << qPrintable(wrong.err);
    }
}

// A start-up error quotes what it was given (a path, a profile's name or
// value) on one line of its own: a line break in it is written as \n, and no
// line of the standard error is one the given text made up.
TEST(CommandLine, StartUpErrorsQuoteWhatWasGivenOnOneLine)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.remove("CORVANE_ENTRANCE_CODE");
    const QString forged = QStringLiteral("2026-12-16 10:00:00.125 forged");
    ProfileVariant fanCount("macbookpro-intel-touchbar", QStringLiteral("profile"),
                            [&](QJsonObject &o) { o.insert("fanCount", "2\n" + forged); });
    ASSERT_FALSE(fanCount.ok());
    const struct {
        const char *what;
        QStringList args;
    } cases[] = {
        {"an entrance code file's path", {"--entrance-code-file", dir.filePath("code\n" + forged)}},
        {"a profile's name", {"--profile", "nosuch\n" + forged}},
        {"a profile's value", {"--profile", fanCount.path()}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const AppRun r = runApp(c.args, env);
        EXPECT_EQ(r.exitCode, 2) << qPrintable(r.err);
        EXPECT_TRUE(r.err.contains("\\n" + forged)) << qPrintable(r.err);
        for (const QString &line : r.err.split('\n')) EXPECT_FALSE(line.startsWith(forged)) << qPrintable(r.err);
    }
}

// SIGTERM during an exam ends the application the ordinary way: the last
// trace batch leaves, and nothing at the end warns of a connection made
// without the application object.
TEST(Shutdown, SigtermDuringAnExamSendsTheLastTraceBatch)
{
    StandIn standIn;
    ASSERT_TRUE(standIn.start());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString codeFile = writeEntranceCode(dir, standIn);
    ASSERT_FALSE(codeFile.isEmpty());

    QProcess app;
    app.setProcessEnvironment(environmentFor(standIn));
    app.start(kApp, {"--entrance-code-file", codeFile});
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
    // An ordinary end leaves nothing to end after the application object:
    // no connection is made or ended without it.
    const QStringList connectWarnings =
        QString::fromLocal8Bit(app.readAllStandardError()).split('\n').filter("QObject::connect");
    EXPECT_TRUE(connectWarnings.isEmpty()) << qPrintable(connectWarnings.join('\n'));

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

// The version check fails while SIGTERM's quit waits for the last trace batch
// (the logger answers late): no alert opens, which nobody would answer, no
// check starts again, and the process ends.
TEST(Shutdown, SigtermEndsWhenTheVersionCheckFailsDuringTheLastFlush)
{
    StandIn standIn;
    ASSERT_TRUE(standIn.start());
    standIn.script({{"path", "/logger/api/upload_log"}, {"delay", 8}});
    standIn.script({{"path", "/update/corvane/osx/version"}, {"status", 500}, {"raw", "down"}, {"delay", 1.5}});
    QProcess app;
    app.setProcessEnvironment(environmentFor(standIn));
    app.start(kApp, {});
    ASSERT_TRUE(app.waitForStarted(10000));
    ASSERT_TRUE(standIn.waitForRequests("/update/corvane/osx/version", 1, 60000));
    const bool ended = endsOnSigterm(app);
    ASSERT_TRUE(ended) << "the process ran on after SIGTERM";
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);
    EXPECT_EQ(standIn.requests("/update/corvane/osx/version").size(), 1) << "a version check during the quit";
}

namespace {
// Live (not zombie) processes named `name` whose parent is `parent` (0: any).
QList<qint64> processesNamed(const QByteArray &name, qint64 parent = 0)
{
    QList<qint64> out;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        if (!ok) continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray s = stat.readAll();
        const int open = s.indexOf('('), close = s.lastIndexOf(')');
        if (open < 0 || close < open || s.size() < close + 4) continue;
        const QList<QByteArray> rest = s.mid(close + 2).split(' ');
        if (s.mid(open + 1, close - open - 1) != name || rest.value(0) == "Z") continue;
        if (parent && rest.value(1).toLongLong() != parent) continue;
        out << pid;
    }
    return out;
}

// The application's windows on the screen, through the X server.
QStringList visibleWindowsOf(qint64 pid)
{
    QProcess search;
    search.start(QStringLiteral("xdotool"),
                 {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                  QString::number(pid), QStringLiteral("--name"), QStringLiteral(".*")});
    search.waitForFinished(5000);
    return QString::fromLatin1(search.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

// A window's types as the X server holds them (_NET_WM_WINDOW_TYPE).
QByteArray windowTypeOf(const QString &window)
{
    QProcess type;
    type.start(QStringLiteral("xprop"), {QStringLiteral("-id"), window, QStringLiteral("_NET_WM_WINDOW_TYPE")});
    type.waitForFinished(5000);
    return type.readAllStandardOutput();
}

// The application's main window ("Quarrow Recycle"), through the X server:
// not the frameless window a web page is drawn in, which may carry the same
// name and is up while the partner's page shows.
QString mainWindowOf(qint64 pid)
{
    QProcess search;
    search.start(QStringLiteral("xdotool"),
                 {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                  QString::number(pid), QStringLiteral("--name"), QStringLiteral("Quarrow Recycle")});
    search.waitForFinished(5000);
    for (const QString &w : QString::fromLatin1(search.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
        const QByteArray type = windowTypeOf(w);
        if (type.contains("_NET_WM_WINDOW_TYPE_NORMAL") && !type.contains("_NET_WM_WINDOW_TYPE_UTILITY")) return w;
    }
    return {};
}

// A real click (the X server's test extension) at a point of a window.
void clickAt(const QString &window, int x, int y)
{
    QProcess::execute(QStringLiteral("xdotool"),
                      {QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(x),
                       QString::number(y), QStringLiteral("click"), QStringLiteral("1")});
}

QSize sizeOf(const QString &window)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window});
    p.waitForFinished(5000);
    QSize size;
    for (const QString &line : QString::fromLatin1(p.readAllStandardOutput()).split('\n')) {
        if (line.startsWith(QLatin1String("WIDTH="))) size.setWidth(line.mid(6).toInt());
        if (line.startsWith(QLatin1String("HEIGHT="))) size.setHeight(line.mid(7).toInt());
    }
    return size;
}

// Every trace line the logger has received, in order.
QStringList loggedLines(const StandIn &standIn)
{
    QStringList out;
    for (const QJsonValue &upload : standIn.requests("/logger/api/upload_log")) {
        QJsonObject batch = upload.toObject().value("json").toObject();
        if (batch.isEmpty())
            batch = QJsonDocument::fromJson(upload.toObject().value("body").toString().toUtf8()).object();
        for (const QJsonValue &line : batch.value("DATA").toArray()) out << line.toObject().value("MESSAGE").toString();
    }
    return out;
}

// The operator's clicks on the window: the overview's Start (bottom centre),
// then AutoRun at the top of the left column (below the menu bar). A click
// goes again only while neither the trace log nor running (what the first
// item does under auto-run) shows what it leads to, after a wait that doubles
// each time (the overview is made before it is on the screen), so a click
// lands on the page that follows only when the logger lags by more than that
// wait; false (with the lines the logger got) when a click never took.
bool startAutoRunByClicks(const QString &window, const StandIn &standIn, const std::function<bool()> &running)
{
    const auto logged = [&](const char *line, int ms) {
        return QTest::qWaitFor([&] { return running() || loggedLines(standIn).contains(QLatin1String(line)); }, ms);
    };
    if (!logged("Overview did load", 60000)) {
        ADD_FAILURE() << "no overview: " << qPrintable(loggedLines(standIn).join('\n'));
        return false;
    }
    const struct {
        const char *leadsTo;
        std::function<QPoint(QSize)> at;
    } clicks[] = {{"Home View Did Appear", [](QSize s) { return QPoint(s.width() / 2, s.height() - 45); }},
                  {"AutoRun Started", [](QSize) { return QPoint(120, 60); }}};
    for (const auto &c : clicks) {
        bool took = logged(c.leadsTo, 0);
        for (int wait = 4000; wait <= 64000 && !took; wait *= 2) {
            const QPoint at = c.at(sizeOf(window));
            clickAt(window, at.x(), at.y());
            took = logged(c.leadsTo, wait);
        }
        if (!took) {
            ADD_FAILURE() << "no \"" << c.leadsTo << "\": " << qPrintable(loggedLines(standIn).join('\n'));
            return false;
        }
    }
    return true;
}

// Starts the application under X on the scripted exam and waits for its main
// window past the partner's sign-in; its window id, empty (with the failure
// recorded) when it did not get there.
QString startOnX(QProcess &app, QProcessEnvironment env, StandIn &standIn, const QString &codeFile)
{
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
    app.setProcessEnvironment(env);
    app.start(kApp, {"--entrance-code-file", codeFile});
    if (!app.waitForStarted(10000)) {
        ADD_FAILURE() << "the application does not start";
        return {};
    }
    const qint64 pid = app.processId();
    if (!standIn.waitForRequests("/api/app/exam/start", 1, 60000)
        || !standIn.waitForRequests("/quarrow/api/recycle/login", 1, 30000)) {
        ADD_FAILURE() << "no login or no partner sign-in page";
        return {};
    }
    QString window;
    if (!QTest::qWaitFor([&] { return !(window = mainWindowOf(pid)).isEmpty(); }, 20000))
        ADD_FAILURE() << "no main window";
    return window;
}

// An exam of the given automatic items alone; the partner's sign-in page goes
// on to its start address by itself.
void scriptExamOf(StandIn &standIn, const char *token, const QJsonArray &items)
{
    standIn.script({{"path", "/api/app/exam/start"},
                    {"json", QJsonObject{{"RESULT", 0},
                                         {"EXAM_TOKEN", token},
                                         {"MACBOOK_INFO", QJsonObject{{"TOUCH_BAR", 1}, {"FORCE_TOUCH", 1}}},
                                         {"EXAM_RULE",
                                          QJsonObject{{"EXAM_AUTO_ITEMS", items}, {"EXAM_MANUAL_ITEMS", QJsonArray{}}}},
                                         {"EXAM_CONFIG", QJsonObject{}}}}});
    const QString start =
        standIn.baseUrl() + "quarrow/api/recycle/start?action=start_exam&access_token=a1&refresh_token=r1";
    standIn.script(
        {{"path", "/quarrow/api/recycle/login"},
         {"raw", QStringLiteral("<html><body><script>location.href = '%1';</script></body></html>").arg(start)},
         {"content_type", "text/html; charset=utf-8"}});
}
}   // namespace

TEST(Shutdown, NoLoadProcessOutlivesACrashOrAKill)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY"))
        << "this test drives the application's window: it needs an X display";
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("version")}), 0) << "xdotool is needed";
    StandIn standIn;
    ASSERT_TRUE(standIn.start());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString codeFile = writeEntranceCode(dir, standIn);
    ASSERT_FALSE(codeFile.isEmpty());
    // Someone else's load on this host: never ours to end.
    const std::unique_ptr<QProcess> outside = startOutsideYes();
    ASSERT_EQ(outside->state(), QProcess::Running);

    const struct {
        int signal;
        const char *name;
    } cases[] = {{SIGSEGV, "SIGSEGV"}, {SIGKILL, "SIGKILL"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        standIn.reset();
        // An exam of the temperature item alone; the partner's sign-in page
        // goes on to its start address by itself.
        scriptExamOf(standIn, "crash-token", {1016});

        QProcess app;
        const QString window = startOnX(app, environmentFor(standIn), standIn, codeFile);
        ASSERT_FALSE(window.isEmpty());
        const qint64 pid = app.processId();
        // The temperature item is the exam's first: auto-run starts its load.
        QList<qint64> load;
        const auto loaded = [&] { return (load = processesNamed("yes", pid)).size() >= 4; };
        ASSERT_TRUE(startAutoRunByClicks(window, standIn, loaded));
        QTest::qWaitFor(loaded, 60000);
        ASSERT_EQ(load.size(), 4) << "the temperature item's load did not start";

        ::kill(pid_t(pid), c.signal);
        ASSERT_TRUE(app.waitForFinished(30000));
        EXPECT_EQ(app.exitStatus(), QProcess::CrashExit);
        QStringList left;
        QTest::qWaitFor(
            [&] {
                left.clear();
                for (qint64 p : load)
                    if (processAlive(p)) left << QString::number(p);
                return left.isEmpty();
            },
            30000);
        EXPECT_TRUE(left.isEmpty()) << qPrintable(left.join(' '));
        EXPECT_TRUE(processAlive(outside->processId()));
        if (c.signal == SIGSEGV) EXPECT_TRUE(standIn.waitForRequests("/api/app/crash", 1, 60000));
    }
    outside->kill();
    outside->waitForFinished();
}

// SIGTERM while the sound server has stopped answering (stopped, not gone)
// during the microphone-and-speakers item: the process ends all the same,
// within a bound, and the ordinary way.
TEST(Shutdown, SigtermEndsWhileTheSoundServerDoesNotAnswer)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY"))
        << "this test drives the application's window: it needs an X display";
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("version")}), 0) << "xdotool is needed";
    OwnSoundServer sound;
    ASSERT_TRUE(sound.launch()) << "no sound server of the test's own";
    StandIn standIn;
    ASSERT_TRUE(standIn.start());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString codeFile = writeEntranceCode(dir, standIn);
    ASSERT_FALSE(codeFile.isEmpty());
    // An exam of the microphone-and-speakers group alone.
    scriptExamOf(standIn, "sound-token", {1004, 1005, 1006});

    QProcess app;
    const QString window = startOnX(app, sound.environment(environmentFor(standIn)), standIn, codeFile);
    ASSERT_FALSE(window.isEmpty());
    // The operator's clicks, as above: Start, then AutoRun; the group is the exam's first item.
    const auto playing = [&] {
        const std::optional<QString> inputs =
            sound.pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs")});
        return inputs && !inputs->isEmpty();
    };
    ASSERT_TRUE(startAutoRunByClicks(window, standIn, playing));
    ASSERT_TRUE(QTest::qWaitFor(playing, 60000)) << "the item's tones did not start";

    ASSERT_TRUE(sound.stop());
    const bool ended = endsOnSigterm(app);
    ASSERT_TRUE(ended) << "the process ran on after SIGTERM while the sound server did not answer";
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);
}

// The close button pressed while an item's sheet is up (the trackpad's hint,
// shown as the item starts) ends the application as a close from the window
// does, at once: the exam stands still from the close, so the item gets no
// result.
TEST(Shutdown, TheCloseButtonEndsTheApplicationWhileAnItemSheetIsUp)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY"))
        << "this test drives the application's window: it needs an X display";
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("version")}), 0) << "xdotool is needed";
    StandIn standIn;
    ASSERT_TRUE(standIn.start());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString codeFile = writeEntranceCode(dir, standIn);
    ASSERT_FALSE(codeFile.isEmpty());
    const int trackpad = ItemCodes::reporterCodeTable().value(QStringLiteral("TouchPad"));
    ASSERT_GT(trackpad, 0);
    scriptExamOf(standIn, "close-token", {trackpad});

    QProcess app;
    const QString window = startOnX(app, environmentFor(standIn), standIn, codeFile);
    ASSERT_FALSE(window.isEmpty());
    const qint64 pid = app.processId();
    // The hint sheet: a dialog window of the application's on the screen.
    const auto sheetUp = [&] {
        for (const QString &w : visibleWindowsOf(pid)) {
            if (w != window && windowTypeOf(w).contains("_NET_WM_WINDOW_TYPE_DIALOG")) return true;
        }
        return false;
    };
    // The operator's clicks, as above: Start, then AutoRun; the item starts and its sheet comes up.
    ASSERT_TRUE(startAutoRunByClicks(window, standIn, sheetUp));
    ASSERT_TRUE(QTest::qWaitFor(sheetUp, 60000))
        << "no sheet: " << qPrintable(loggedLines(standIn).join('\n').right(3000));
    ASSERT_TRUE(requestWindowClose(window.toULong())) << "no X display";
    const bool ended = app.waitForFinished(20000);
    if (!ended) {
        app.kill();
        app.waitForFinished();
    }
    ASSERT_TRUE(ended) << "the application ran on after its window was closed with a sheet up: "
                       << qPrintable(loggedLines(standIn).join('\n').right(3000));
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);
    EXPECT_TRUE(loggedLines(standIn).contains("applicationWillTerminate"));
    for (const QJsonValue &r : standIn.requests("/api/app/exam/update")) {
        const auto update = UiExam::examUpdateOf(r.toObject());
        EXPECT_FALSE(update && update->itemId == trackpad) << "the item was judged after the close";
    }
}
