// Start-up against the stand-in services on the simulated Macs: the launch
// sequence, the partner pre-check, the login and their failure paths.
#include <gtest/gtest.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <cstdio>
#include <iostream>
#include <functional>
#include <unistd.h>
#include <QUrl>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QEventLoop>
#include <QPointer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include "autotests/support/StandardError.h"
#include "autotests/support/ProfileVariant.h"
#include "autotests/support/GoldenFile.h"
#include "autotests/support/StandInSuite.h"
#include "core/app/AppLaunch.h"
#include "core/app/LoginView.h"
#include "core/app/MainWindow.h"
#include "core/base/Alerts.h"
#include "core/base/AppDelegate.h"
#include "core/base/AppLogDelegate.h"
#include "core/base/CrashReporter.h"
#include "core/base/AutoRunControl.h"
#include "core/base/LoadProcesses.h"
#include "autotests/support/ProcessProbe.h"
#include "core/base/Localized.h"
#include "core/base/NotificationCenter.h"
#include "core/base/NetworkAccess.h"
#include "core/base/Redaction.h"
#include "core/base/ResultOutbox.h"
#include "core/base/TableViewController.h"
#include "core/base/Settings.h"
#include "core/base/VolumePath.h"
#include "core/base/ZevLogSender.h"
#include "hardware/getInfo.h"
#include "platform/sim/SimPlatform.h"
#include "platform/sim/MachineProfile.h"
#include "platform/Sysctl.h"
#include "platform/Volumes.h"
#include "platform/Commands.h"
#include "CorvanePaths.h"

namespace {
QString L(const char *key) { return Localized::text(QString::fromLatin1(key)); }

class Launch : public StandInSuite {
protected:
    void SetUp() override
    {
        StandInSuite::SetUp();
        if (HasFatalFailure()) return;
        // The profiles' timelines (a USB stick plugged in at 5 s) stand still at 0.
        SimClock::setManual(true);
        SimClock::reset();
        Settings::instance().appVersion = QStringLiteral("1.0.0");
        AppDelegate::shared().resetForTesting();
        AppLaunch::shared().resetForTesting();
        Alerts::clearHistory();
        Alerts::setResponder([](const AlertSpec &) { return std::optional<int>(Alerts::FirstButton); });
        quits.clear();
        Sim::desktop().openedUrls.clear();
        Sim::desktop().quitHandler = [this](int status) { quits << status; };
    }
    void TearDown() override
    {
        Alerts::setResponder(nullptr);
        Sim::desktop().quitHandler = nullptr;
        SimClock::setManual(false);
    }

    void useProfile(const char *name)
    {
        QString error;
        ASSERT_TRUE(MachineProfile::load(QString::fromLatin1(name), &error)) << qPrintable(error);
    }

    // Launches with a login page and waits for the login to succeed or the app to quit.
    bool launchUntilDone(LoginView &page, int timeoutMs = 20000)
    {
        QSignalSpy ok(&page, &LoginView::loginSucceeded);
        AppLaunch::shared().applicationDidFinishLaunching(nullptr);
        return QTest::qWaitFor([&] { return ok.count() > 0 || !quits.isEmpty(); }, timeoutMs) && ok.count() > 0;
    }

    QList<AlertSpec> alertsWithMessage(const QString &message) const
    {
        QList<AlertSpec> out;
        for (const AlertSpec &a : Alerts::history())
            if (a.message == message) out << a;
        return out;
    }

    // Every trace line of this test: those still queued and those already at the logger.
    static QString traceText()
    {
        QString all = ZevLogSender::sharedInstance().queuedLines().join('\n');
        for (const QJsonValue &r : s_standIn->requests(QStringLiteral("/logger/api/upload_log")))
            all += '\n' + r.toObject().value("body").toString();
        return all;
    }

    static QJsonObject loginForm(int index = 0)
    {
        return s_standIn->requests(QStringLiteral("/api/app/exam/start")).at(index).toObject().value("form").toObject();
    }

    QList<int> quits;
};
}   // namespace

// ------------------------------------------------------------ profiles

struct ProfileCase {
    const char *profile;
};

class LaunchProfile : public Launch, public ::testing::WithParamInterface<const char *> {};

// Every Mac profile reaches the test list; the login body matches the
// profile's golden body pair by pair as encoded text, and the rows follow the
// model's rules.
TEST_P(LaunchProfile, ReachesTestListWithGoldenBody)
{
    const char *profile = GetParam();
    useProfile(profile);
    LoginView page;
    page.show();
    ASSERT_TRUE(launchUntilDone(page)) << profile;
    EXPECT_TRUE(quits.isEmpty());

    ASSERT_EQ(s_standIn->requests(QStringLiteral("/quarrow/api/recycle/check")).size(), 1);
    const QJsonObject check = s_standIn->requests(QStringLiteral("/quarrow/api/recycle/check")).at(0).toObject();
    EXPECT_EQ(check.value("json").toObject().value("device_type").toString(), "macbook");

    ASSERT_EQ(s_standIn->requests(QStringLiteral("/api/app/exam/start")).size(), 1);
    EXPECT_EQ(loginForm().value("ENTRANCE_CODE").toString(), s_standIn->entranceCode());

    // The body exactly as sent, one encoded pair per entry. Facts that change
    // from run to run (the entrance code, the clock, the time since boot) are
    // "<varies>" in the golden file and checked for their shape here.
    const QJsonObject login = s_standIn->requests(QStringLiteral("/api/app/exam/start")).at(0).toObject();
    EXPECT_FALSE(login.contains("error")) << qPrintable(login.value("error").toString());
    const QStringList sent = login.value("body").toString().split(QLatin1Char('&'));
    QStringList pairs;
    const QString resultName = QStringLiteral("EXTRA_INFO%5B%5D%5BRESULT%5D=");
    int extraId = 0;
    for (const QString &pair : sent) {
        if (!pair.contains(QLatin1Char('='))) {   // a null value: the bare name
            pairs << pair;
            continue;
        }
        const QString name = pair.section(QLatin1Char('='), 0, 0) + QLatin1Char('=');
        if (name == QLatin1String("EXTRA_INFO%5B%5D%5BEXTRA_ID%5D=")) extraId = pair.mid(name.size()).toInt();
        QString value = pair.mid(name.size());
        // The profiles carry no boot time: then 42 is empty and 43 is -1.
        static const QRegularExpression minute(QStringLiteral("^([0-9]{4}/[0-9]{2}/[0-9]{2}%20[0-9]{2}%3A[0-9]{2})?$"));
        static const QRegularExpression seconds(QStringLiteral("^([0-9]+|-1)$"));
        if (name == resultName && (extraId == 6 || extraId == 42)) {
            EXPECT_TRUE(minute.match(value).hasMatch()) << extraId << " " << qPrintable(value);
            EXPECT_TRUE(extraId != 6 || !value.isEmpty());
            value = QStringLiteral("<varies>");
        } else if (name == resultName && extraId == 43) {
            EXPECT_TRUE(seconds.match(value).hasMatch()) << qPrintable(value);
            value = QStringLiteral("<varies>");
        } else if (name == resultName && extraId == 5) {
            EXPECT_FALSE(value.isEmpty());
            value = QStringLiteral("<varies>");
        } else if (name == QLatin1String("ENTRANCE_CODE=")) {
            EXPECT_EQ(value, s_standIn->entranceCode());
            value = QStringLiteral("<varies>");
        }
        pairs << name + value;
    }
    const QString goldenName = QStringLiteral("login-%1.json").arg(profile);
    const QJsonObject record{{"body", QJsonArray::fromStringList(pairs)},
                             {"allKeys", QJsonArray::fromStringList(AppDelegate::shared().allKeys)}};
    // Regenerating writes the file from this run; review its diff against the form rules before committing.
    if (GoldenFile::updating()) { ASSERT_TRUE(GoldenFile::write(goldenName, record)) << qPrintable(goldenName); }
    const QByteArray goldenText = GoldenFile::read(goldenName);
    ASSERT_FALSE(goldenText.isEmpty()) << qPrintable(GoldenFile::path(goldenName));
    const QJsonObject golden = QJsonDocument::fromJson(goldenText).object();
    QStringList goldenPairs;
    for (const QJsonValue &v : golden.value("body").toArray()) goldenPairs << v.toString();
    ASSERT_FALSE(goldenPairs.isEmpty());
    for (qsizetype i = 0; i < std::max(pairs.size(), goldenPairs.size()); ++i)
        EXPECT_EQ(pairs.value(i), goldenPairs.value(i)) << profile << " pair " << i;

    const AppDelegate &d = AppDelegate::shared();
    QStringList rows;
    for (const QJsonValue &v : golden.value("allKeys").toArray()) rows << v.toString();
    EXPECT_EQ(d.allKeys, rows) << profile;
    ASSERT_EQ(d.checkKeys.size(), d.allKeys.size());
    for (qsizetype i = 0; i < d.allKeys.size(); ++i) EXPECT_EQ(d.checkKeys[i], d.allKeys[i] == "separator" ? -3 : -1);
    EXPECT_FALSE(d.ExamToken.isEmpty());
    EXPECT_FALSE(d.MacBookInfoDict.isEmpty());
    EXPECT_EQ(d.TestCount.value_or(-1), d.TestOrderArray.value_or(QList<int>{}).size());
    // Regenerating on this tree would leave the file byte for byte as it is.
    if (!HasFailure()) {
        EXPECT_EQ(GoldenFile::difference(goldenText, record), "")
            << goldenName.toStdString() << " is not in its writer's layout: regenerate it (docs/item-pages.md)";
    }
}

INSTANTIATE_TEST_SUITE_P(Macs, LaunchProfile,
                         ::testing::Values("macbookpro-intel-touchbar", "macbookair-m1", "imac-intel",
                                           "macmini-intel"));

// ------------------------------------------------------------ launch state

TEST_F(Launch, AutoRunStateIsResetAndNotificationPosted)
{
    useProfile("macbookpro-intel-touchbar");
    AutoRunControl::AutoRun().setRunning(true);
    AutoRunControl::AutoRun().setStartSecond(3);
    QSignalSpy finished(&AppLaunch::shared(), &AppLaunch::launchFinished);
    AppLaunch::shared().applicationDidFinishLaunching(nullptr);
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_FALSE(AutoRunControl::AutoRun().Running());
    EXPECT_FALSE(AutoRunControl::AutoRun().Complete());
    EXPECT_EQ(AutoRunControl::AutoRun().startSecond(), 15);
    EXPECT_TRUE(AppDelegate::shared().allKeys.isEmpty());
    EXPECT_TRUE(AppLaunch::shared().hasFinishedLaunching());
}

// The reports' machine facts come from the launch's device facts; an unknown
// web model name stays unset, so crash reports carry no empty "Product" line.
TEST_F(Launch, ReportFactsFollowDeviceFacts)
{
    useProfile("macbookpro-intel-touchbar");
    QSignalSpy finished(&AppLaunch::shared(), &AppLaunch::launchFinished);
    AppLaunch::shared().applicationDidFinishLaunching(nullptr);
    ASSERT_TRUE(finished.wait(20000));
    const auto info = AppDelegate::shared().deviceInfo;
    ASSERT_TRUE(info);
    ASSERT_TRUE(info->waitForBackgroundWork(20000));
    EXPECT_EQ(AppLogDelegate::facts().serialNumber, info->sysSerialNumber());
    EXPECT_EQ(AppLogDelegate::facts().modelNameFromWeb, std::optional<QString>(info->ModelNameFromWeb()));
    info->setModelNameFromWeb(QString());
    EXPECT_FALSE(AppLogDelegate::facts().modelNameFromWeb.has_value());
    EXPECT_TRUE(UncaughtExceptionHandler::crashMessage("t", "d").startsWith("BundleID: "));
}

// Where the application runs from: a USB stick or the start-up disk.
TEST_F(Launch, VolumeOfTheBundleDecidesUsb)
{
    struct Case {
        const char *profile;
        bool usb;
    };
    for (const Case &c : {Case{"macmini-intel", true}, Case{"macbookpro-intel-touchbar", false}}) {
        useProfile(c.profile);
        AppDelegate::shared().isInUSB = !c.usb;
        AppLaunch::VolumeInfo(VolumePath::mountPointFor(Platform::volumes().applicationBundlePath()));
        EXPECT_EQ(AppDelegate::shared().isInUSB, c.usb) << c.profile;
    }
}

// A failed Bluetooth controller match is logged; launch and login go on.
TEST_F(Launch, BluetoothMatchFailureIsLoggedAndLaunchGoesOn)
{
    useProfile("macbookpro-intel-touchbar");
    Sim::bluetooth().setMatchingFailsForTesting(true);
    LoginView page;
    page.show();
    const bool ok = launchUntilDone(page);
    Sim::bluetooth().clearOverrides();
    ASSERT_TRUE(ok);
    EXPECT_FALSE(AppDelegate::shared().BluetoothDict.has_value());
    EXPECT_EQ(loginForm().value("DEVICE_INFO").toObject().value("BLUETOOTH_ADDRESS").toString(), "");
    EXPECT_TRUE(traceText().contains("IOBluetoothHCIController matching failed"));
}

// No network joined: no Wi-Fi address and an empty network name, but the
// interface's own signal value still goes out as extra fact 45.
TEST_F(Launch, WifiSignalIsSentWithoutAJoinedNetwork)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString from = MachineProfile::resolve(QStringLiteral("macmini-intel"));
    ASSERT_FALSE(from.isEmpty());
    for (const QString &name : QDir(from).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(from + QLatin1Char('/') + name, dir.filePath(name))) << qPrintable(name);
    QFile wifi(dir.filePath(QStringLiteral("wifi.json")));
    ASSERT_TRUE(wifi.open(QIODevice::ReadOnly));
    QJsonObject w = QJsonDocument::fromJson(wifi.readAll()).object();
    wifi.close();
    w["ssid"] = QString();
    w["rssi"] = -63;
    ASSERT_TRUE(wifi.open(QIODevice::WriteOnly | QIODevice::Truncate));
    wifi.write(QJsonDocument(w).toJson());
    wifi.close();
    QString error;
    ASSERT_TRUE(MachineProfile::load(dir.path(), &error)) << qPrintable(error);

    LoginView page;
    page.show();
    ASSERT_TRUE(launchUntilDone(page));
    const QJsonObject form = loginForm();
    EXPECT_EQ(form.value("DEVICE_INFO").toObject().value("WIFI_ADDRESS").toString("missing"), "");
    QMap<int, QString> extras;
    for (const QJsonValue &e : form.value("EXTRA_INFO").toArray())
        extras[e.toObject().value("EXTRA_ID").toString().toInt()] = e.toObject().value("RESULT").toString();
    EXPECT_EQ(extras.value(45), "-63");
    EXPECT_TRUE(extras.contains(47));
    EXPECT_EQ(extras.value(47, "missing"), "");
}

// "Login" starts a login only while the page is on screen.
TEST_F(Launch, LoginNotificationIsHeardOnlyWhileShown)
{
    useProfile("macbookpro-intel-touchbar");
    LoginView page;
    auto &nc = NotificationCenter::defaultCenter();
    ZevLogSender::sharedInstance().resetForTesting();
    // Counted synchronously: the post runs the handler before it returns.
    const auto logins = [] { return ZevLogSender::sharedInstance().queuedLines().filter("Start Login").size(); };
    nc.post(QStringLiteral("Login"));
    EXPECT_EQ(logins(), 0);
    page.show();
    nc.post(QStringLiteral("Login"));
    EXPECT_EQ(logins(), 1);
    page.hide();
    nc.post(QStringLiteral("Login"));
    EXPECT_EQ(logins(), 1);
}

// A login page made after launch has posted still starts.
TEST_F(Launch, LoginPageShownAfterLaunchStillStarts)
{
    useProfile("macbookpro-intel-touchbar");
    QSignalSpy finished(&AppLaunch::shared(), &AppLaunch::launchFinished);
    AppLaunch::shared().applicationDidFinishLaunching(nullptr);
    ASSERT_TRUE(finished.wait(20000));
    LoginView page;
    QSignalSpy ok(&page, &LoginView::loginSucceeded);
    page.show();
    EXPECT_TRUE(ok.wait(20000));
    EXPECT_EQ(s_standIn->requests(QStringLiteral("/quarrow/api/recycle/check")).size(), 1);
}

// ------------------------------------------------------------ version check

TEST_F(Launch, VersionCheckIsAsynchronousAndRetriesFailures)
{
    useProfile("macbookpro-intel-touchbar");
    s_standIn->script({{"path", "/update/corvane/osx/version"}, {"status", 500}, {"raw", "9.9"}, {"times", 1}});
    s_standIn->script({{"path", "/update/corvane/osx/version"}, {"raw", "  \n"}, {"times", 1}});
    s_standIn->script({{"path", "/update/corvane/osx/version"}, {"raw", "1.0.0"}, {"delay", 0.5}, {"times", 1}});
    bool ticked = false;
    QTimer::singleShot(100, [&] { ticked = true; });
    LoginView page;
    page.show();
    AppLaunch::shared().applicationDidFinishLaunching(nullptr);
    EXPECT_FALSE(AppLaunch::shared().hasFinishedLaunching());   // returned before the answer
    QSignalSpy ok(&page, &LoginView::loginSucceeded);
    ASSERT_TRUE(ok.wait(20000));
    EXPECT_TRUE(ticked);
    EXPECT_EQ(s_standIn->requests(QStringLiteral("/update/corvane/osx/version")).size(), 3);
    EXPECT_EQ(alertsWithMessage(L("ALERT_Check_New_Version_Error")).size(), 2);
    EXPECT_TRUE(alertsWithMessage(L("ALERT_New_Version")).isEmpty());
}

TEST_F(Launch, NewerVersionIsAnnouncedComponentWise)
{
    useProfile("macbookpro-intel-touchbar");
    struct Case {
        const char *current, *latest;
        bool announced;
    };
    for (const Case &c : {Case{"1.9", "1.10", true}, Case{"10.0", "2.0", false}, Case{"1.9.9", "2.0", true},
                          Case{"1.0.0", "1.0.0", false}}) {
        s_standIn->reset();
        Alerts::clearHistory();
        Settings::instance().appVersion = QString::fromLatin1(c.current);
        s_standIn->script({{"path", "/update/corvane/osx/version"}, {"raw", c.latest}});
        bool done = false;
        AppLaunch::shared().CheckNewVersion([&] { done = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 10000));
        const auto shown = alertsWithMessage(L("ALERT_New_Version"));
        EXPECT_EQ(shown.size(), c.announced ? 1 : 0) << c.current << " -> " << c.latest;
        if (c.announced && !shown.isEmpty()) {
            EXPECT_TRUE(shown.first().informativeText.contains(QString::fromLatin1(c.latest)));
        }
    }
}

// ------------------------------------------------------------ quit paths

TEST_F(Launch, NotAMacUploadsLogShowsAlertAndQuits)
{
    useProfile("not-a-mac");
    LoginView page;
    page.show();
    EXPECT_FALSE(launchUntilDone(page, 20000));
    EXPECT_EQ(quits, QList<int>{0});
    const QJsonArray uploads = s_standIn->requests(QStringLiteral("/api/app/exam/log/upload"));
    ASSERT_EQ(uploads.size(), 1);
    const QJsonObject form = uploads.at(0).toObject().value("form").toObject();
    EXPECT_EQ(form.value("EXAM_TOKEN").toString(), "");
    // The stand-in records JSON text of a list already parsed.
    const QJsonValue logJson = form.value("EXAM_LOG_JSON");
    const QJsonArray records =
        logJson.isArray() ? logJson.toArray() : QJsonDocument::fromJson(logJson.toString().toUtf8()).array();
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].toObject().value("EXAM").toString(), "Not A Mac");
    EXPECT_EQ(records[0].toObject().value("DATA").toArray()[0].toObject().value("Model ID").toString(),
              form.value("EXAM").toString());
    EXPECT_EQ(alertsWithMessage(L("ALERT_Not_Mac")).size(), 1);
    EXPECT_TRUE(s_standIn->requests(QStringLiteral("/api/app/exam/start")).isEmpty());
    EXPECT_FALSE(AppLaunch::shared().hasFinishedLaunching());
}

TEST_F(Launch, PrecheckRefusalQuitsAndOtherAnswersRetry)
{
    useProfile("macbookpro-intel-touchbar");
    // Anything but 0 or -1 (and a broken reply) asks to retry; -1 ends the application.
    s_standIn->script({{"path", "/quarrow/api/recycle/check"}, {"json", QJsonObject{{"result", 1}}}, {"times", 1}});
    s_standIn->script({{"path", "/quarrow/api/recycle/check"}, {"raw", "not json"}, {"times", 1}});
    s_standIn->script(
        {{"path", "/quarrow/api/recycle/check"}, {"status", 503}, {"json", QJsonObject{{"result", 0}}}, {"times", 1}});
    s_standIn->script({{"path", "/quarrow/api/recycle/check"}, {"json", QJsonObject{{"result", -1}}}});
    LoginView page;
    page.show();
    EXPECT_FALSE(launchUntilDone(page));
    EXPECT_EQ(quits, QList<int>{0});
    EXPECT_EQ(s_standIn->requests(QStringLiteral("/quarrow/api/recycle/check")).size(), 4);
    EXPECT_EQ(alertsWithMessage(L("ALERT_Quarrow_Check_Retry")).size(), 3);
    EXPECT_EQ(alertsWithMessage(L("ALERT_Quarrow_Cannot_Recycle")).size(), 1);
    EXPECT_TRUE(s_standIn->requests(QStringLiteral("/api/app/exam/start")).isEmpty());
}

// The partner's pre-check reply holding line breaks, a carriage return, an
// escape sequence and a line dressed as a trace entry reaches the logger as
// one entry, on one line, with the reply escaped in it.
TEST_F(Launch, PrecheckReplyReachesTheLoggerOnOneLine)
{
    useProfile("macbookpro-intel-touchbar");
    ZevLogSender::sharedInstance().removeAllLogs();
    const QString reply =
        QString::fromUtf16(u"busy\r\n2024-03-01 10:00:00.125 Login Result: 0\n\u001b[2Jgone\u2028end");
    s_standIn->script({{"path", "/quarrow/api/recycle/check"}, {"raw", reply}, {"times", 1}});
    LoginView page;
    page.show();
    ASSERT_TRUE(launchUntilDone(page));   // the retry's reply lets the login go on
    EXPECT_TRUE(ZevLogSender::sharedInstance().flush(10000));
    QStringList entries;
    for (const QJsonValue &upload : s_standIn->requests(QStringLiteral("/logger/api/upload_log")))
        for (const QJsonValue &line : upload.toObject().value("json").toObject().value("DATA").toArray())
            entries << line.toObject().value("MESSAGE").toString();
    const QStringList logged = entries.filter("Quarrow recycle check reply: HTTP 200 busy");
    ASSERT_EQ(logged.size(), 1) << qPrintable(entries.join('\n'));
    EXPECT_EQ(logged[0], "Quarrow recycle check reply: HTTP 200 busy\\r\\n2024-03-01 10:00:00.125 Login Result: "
                         "0\\n\\u001b[2Jgone\\u2028end");
    EXPECT_TRUE(entries.filter(QRegularExpression("[\\x00-\\x1f\\x7f\\x{2028}\\x{2029}]")).isEmpty());
}

TEST_F(Launch, LoginErrorOffersRetryThatLogsInAgain)
{
    useProfile("macbookpro-intel-touchbar");
    s_standIn->script({{"path", "/api/app/exam/start"}, {"json", QJsonObject{{"RESULT", -20}}}, {"times", 1}});
    s_standIn->script({{"path", "/api/app/exam/start"}, {"status", 502}, {"raw", ""}, {"times", 1}});
    LoginView page;
    page.show();
    ASSERT_TRUE(launchUntilDone(page));
    EXPECT_EQ(s_standIn->requests(QStringLiteral("/api/app/exam/start")).size(), 3);
    const auto sheets = alertsWithMessage(L("ALERT_Login_Fail_Title"));
    ASSERT_EQ(sheets.size(), 2);
    EXPECT_TRUE(sheets[0].sheet);
    EXPECT_EQ(sheets[0].informativeText, L("API_ERROR_-20"));
    EXPECT_EQ(sheets[1].informativeText, L("API_ERROR_-100"));
    EXPECT_EQ(sheets[0].buttons, QStringList{L("Retry")});
}

TEST_F(Launch, LoginWithoutMachineDescriptionOpensSiteAndQuits)
{
    useProfile("macbookpro-intel-touchbar");
    s_standIn->script(
        {{"path", "/api/app/exam/start"}, {"json", QJsonObject{{"RESULT", 0}, {"EXAM_TOKEN", "abcdef0123456789"}}}});
    LoginView page;
    page.show();
    EXPECT_FALSE(launchUntilDone(page));
    EXPECT_EQ(quits, QList<int>{0});
    EXPECT_EQ(Sim::desktop().openedUrls, QList<QUrl>{QUrl(Settings::instance().officialWebSite)});
    EXPECT_EQ(alertsWithMessage(L("ALERT_Macbook_Info_Fail_Title")).size(), 1);
    EXPECT_TRUE(AppDelegate::shared().ExamToken.isEmpty());
    EXPECT_TRUE(AppDelegate::shared().allKeys.isEmpty());
}

TEST_F(Launch, MissingSerialAddsLineToParameterError)
{
    useProfile("macbookpro-intel-touchbar");
    LoginView page;
    AppDelegate::shared().deviceInfo.reset();   // no facts: empty serial number
    page.loginAPIReplied({{"RESULT", -1}});
    const auto sheets = alertsWithMessage(L("ALERT_Login_Fail_Title"));
    ASSERT_EQ(sheets.size(), 1);
    EXPECT_EQ(sheets[0].informativeText, L("API_ERROR_-1") + "\n" + L("Alert_No_Serial_Number"));
    EXPECT_TRUE(page.loginButton()->isEnabled());
}

TEST_F(Launch, ReplyWithoutConfigUsesDefault)
{
    useProfile("macbookpro-intel-touchbar");
    LoginView page;
    QSignalSpy ok(&page, &LoginView::loginSucceeded);
    page.loginAPIReplied(
        {{"RESULT", 0}, {"EXAM_TOKEN", "tok-123456"}, {"MACBOOK_INFO", QVariantMap{{"TOUCH_BAR", 1}}}});
    EXPECT_EQ(ok.count(), 1);
    EXPECT_EQ(AppDelegate::shared().ExamConfigDict.size(), 11);
    EXPECT_EQ(AppDelegate::shared().TestCount.value_or(-1), 0);
    EXPECT_EQ(AppDelegate::shared().ExamToken, "tok-123456");
}

// ------------------------------------------------------------ hostile replies

TEST_F(Launch, UnusableSuccessRepliesFailTheLoginWithRetry)
{
    useProfile("macbookpro-intel-touchbar");
    Alerts::setResponder([](const AlertSpec &) { return std::optional<int>(); });   // sheets stay open
    const QVariantMap info{{"TOUCH_BAR", 1}};
    struct Case {
        const char *name;
        QVariantMap reply;
    };
    const Case cases[] = {
        {"RESULT as text", {{"RESULT", "0"}, {"EXAM_TOKEN", "tok-123456"}, {"MACBOOK_INFO", info}}},
        {"RESULT a fraction", {{"RESULT", 0.25}, {"EXAM_TOKEN", "tok-123456"}, {"MACBOOK_INFO", info}}},
        {"token a number", {{"RESULT", 0}, {"EXAM_TOKEN", 123456}, {"MACBOOK_INFO", info}}},
        {"token a list", {{"RESULT", 0}, {"EXAM_TOKEN", QVariantList{"tok-123456"}}, {"MACBOOK_INFO", info}}},
        {"token empty", {{"RESULT", 0}, {"EXAM_TOKEN", " "}, {"MACBOOK_INFO", info}}},
        {"token missing", {{"RESULT", 0}, {"MACBOOK_INFO", info}}},
        {"info a list", {{"RESULT", 0}, {"EXAM_TOKEN", "tok-123456"}, {"MACBOOK_INFO", QVariantList{1}}}},
        {"info text", {{"RESULT", 0}, {"EXAM_TOKEN", "tok-123456"}, {"MACBOOK_INFO", "yes"}}},
        // Item lists that are no lists would give an exam of no items.
        {"rule a list",
         {{"RESULT", 0}, {"EXAM_TOKEN", "tok-123456"}, {"MACBOOK_INFO", info}, {"EXAM_RULE", QVariantList{1001}}}},
        {"rule text", {{"RESULT", 0}, {"EXAM_TOKEN", "tok-123456"}, {"MACBOOK_INFO", info}, {"EXAM_RULE", "1002"}}},
        {"items text",
         {{"RESULT", 0},
          {"EXAM_TOKEN", "tok-123456"},
          {"MACBOOK_INFO", info},
          {"EXAM_RULE", QVariantMap{{"EXAM_AUTO_ITEMS", "1002"}}}}},
        {"items an object",
         {{"RESULT", 0},
          {"EXAM_TOKEN", "tok-123456"},
          {"MACBOOK_INFO", info},
          {"EXAM_RULE",
           QVariantMap{{"EXAM_AUTO_ITEMS", QVariantList{1001}}, {"EXAM_MANUAL_ITEMS", QVariantMap{{"1002", 1}}}}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Alerts::clearHistory();
        AppDelegate::shared().ExamToken.clear();
        LoginView page;
        QSignalSpy ok(&page, &LoginView::loginSucceeded);
        page.loginAPIReplied(c.reply);
        EXPECT_EQ(ok.count(), 0);
        const auto sheets = alertsWithMessage(L("ALERT_Login_Fail_Title"));
        ASSERT_EQ(sheets.size(), 1);
        EXPECT_EQ(sheets[0].informativeText, L("API_ERROR_-100"));
        EXPECT_EQ(sheets[0].buttons, QStringList{L("Retry")});
        EXPECT_TRUE(page.loginButton()->isEnabled());
        EXPECT_TRUE(AppDelegate::shared().ExamToken.isEmpty());
        EXPECT_TRUE(quits.isEmpty());
    }
}

// A version reply is a few characters. A longer text is no version; one over
// the version reply's bound is a failed check as soon as it is seen to be
// over, and is not read on to its end.
TEST_F(Launch, LongVersionReplyIsAFailedCheckWithBoundedTraceAndAlert)
{
    useProfile("macbookpro-intel-touchbar");
    const QString versionPath = QStringLiteral("/update/corvane/osx/version");
    const int overBound = 32 * 1024 * 1024;
    const QString overBoundWhy = QStringLiteral("the reply is larger than %1 bytes").arg(4 * 1024);
    struct Case {
        const char *what;
        QJsonObject rule;
        QString why;   // the reason on the failure's trace line
    };
    // All digits: read as a number it would announce a newer version.
    const Case cases[] = {
        {"within the bound", {{"raw", QString(4000, QLatin1Char('9'))}}, "a reply of 4000 characters is no version"},
        {"over the bound, announced", {{"raw", "9"}, {"pad", overBound}}, overBoundWhy},
        {"over the bound, not announced", {{"raw", "9"}, {"pad", overBound}, {"length", -1}}, overBoundWhy},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        s_standIn->reset();
        Alerts::clearHistory();
        ZevLogSender::sharedInstance().removeAllLogs();
        QJsonObject rule = c.rule;
        rule.insert("path", versionPath);
        rule.insert("times", 1);
        s_standIn->script(rule);
        s_standIn->script({{"path", versionPath}, {"raw", "1.0.0"}});
        bool done = false;
        AppLaunch::shared().CheckNewVersion([&] { done = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 30000));
        EXPECT_EQ(s_standIn->requests(versionPath).size(), 2);
        const auto retries = alertsWithMessage(L("ALERT_Check_New_Version_Error"));
        ASSERT_EQ(retries.size(), 1);
        EXPECT_EQ(retries[0].buttons, QStringList{L("Retry")});
        EXPECT_TRUE(alertsWithMessage(L("ALERT_New_Version")).isEmpty());
        for (const AlertSpec &a : Alerts::history())
            EXPECT_LE(a.message.size() + a.informativeText.size(), 2 * Redaction::MaxAlertChars);
        const QStringList lines = ZevLogSender::sharedInstance().queuedLines();
        for (const QString &line : lines) EXPECT_LE(line.size(), Redaction::MaxTraceLineChars);
        EXPECT_TRUE(lines.contains("Version check failed: HTTP 200, " + c.why))
            << lines.join('\n').left(2000).toStdString();
        if (!c.rule.contains("pad")) continue;
        // The stand-in saw the client hang up before the reply's end.
        QJsonObject sent;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                sent = s_standIn->requests(versionPath).at(0).toObject().value("reply_sent").toObject();
                return !sent.isEmpty();
            },
            30000));
        EXPECT_LT(sent.value("bytes").toDouble(), sent.value("of").toDouble());
    }
}

TEST_F(Launch, RealSysctlLinesGiveMemoryBootTimeAndUptime)
{
    // The profile's sysctl text as real machines print it: an error line for a
    // name the machine lacks, and the boot time as a time value.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QDir source(Settings::instance().resourceDir + QStringLiteral("/profiles/macbookpro-intel-touchbar"));
    for (const QString &f : source.entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(source.filePath(f), dir.filePath(f)));
    QFile sysctl(dir.filePath("sysctl.txt"));
    ASSERT_TRUE(sysctl.open(QIODevice::ReadOnly));
    QByteArray text = sysctl.readAll();
    sysctl.close();
    ASSERT_TRUE(text.contains("hw.memsize: 17179869184\n"));
    text.replace("hw.memsize: 17179869184\n", "hw.memsize: 17179869184\nsysctl: unknown oid 'hw.cpufrequency'\n");
    text += "kern.boottime: { sec = 1710235980, usec = 0 } Tue Mar 12 09:33:00 2024\n";
    QFile::remove(dir.filePath("sysctl.txt"));
    ASSERT_TRUE(sysctl.open(QIODevice::WriteOnly));
    sysctl.write(text);
    sysctl.close();
    useProfile(qPrintable(dir.path()));
    EXPECT_EQ(Platform::sysctl().number("hw.memsize").value_or(-1), 17179869184LL);

    LoginView page;
    page.show();
    ASSERT_TRUE(launchUntilDone(page));
    const QJsonObject form = loginForm();
    EXPECT_EQ(form.value("DEVICE_INFO").toObject().value("MEMORY_CAPACITY").toVariant().toLongLong(), 16LL * 1048576);
    const qint64 expectedUptime = QDateTime::currentSecsSinceEpoch() - 1710235980;
    QJsonValue bootTime, uptime;
    for (const QJsonValue &v : form.value("EXTRA_INFO").toArray()) {
        const QJsonObject e = v.toObject();
        const int id = e.value("EXTRA_ID").toVariant().toInt();
        if (id == 42) bootTime = e.value("RESULT");
        if (id == 43) uptime = e.value("RESULT");
    }
    EXPECT_EQ(bootTime.toString(), QDateTime::fromSecsSinceEpoch(1710235980).toString("yyyy/MM/dd HH:mm"));
    EXPECT_NEAR(double(uptime.toVariant().toLongLong()), double(expectedUptime), 60.0);
}

// A secret holding a quote and a backslash, through a whole login and an exam
// update: no form of it reaches the logger.
TEST_F(Launch, SecretWithQuoteAndBackslashNeverReachesTheLogger)
{
    useProfile("macbookpro-intel-touchbar");
    ZevLogSender::sharedInstance().removeAllLogs();
    const QString token = QStringLiteral(R"(tk"Q\TOKTAIL-5e6f7a)");
    s_standIn->script({{"path", "/api/app/exam/start"},
                       {"json", QJsonObject{{"RESULT", 0},
                                            {"EXAM_TOKEN", token},
                                            {"MACBOOK_INFO", QJsonObject{{"TOUCH_BAR", 1}}},
                                            {"EXAM_RULE", QJsonObject{{"EXAM_AUTO_ITEMS", QJsonArray{1008}}}}}}});
    LoginView page;
    page.show();
    ASSERT_TRUE(launchUntilDone(page));
    ASSERT_EQ(AppDelegate::shared().ExamToken, token);
    TableViewController::checkbox("USB");
    ASSERT_TRUE(s_standIn->waitForRequests(QStringLiteral("/api/app/exam/end"), 1, 8000));
    ZevLogSender::sharedInstance().addLog(
        QStringLiteral("token now %1, EXAM_TOKEN=%2").arg(token, QString::fromLatin1(QUrl::toPercentEncoding(token))));
    EXPECT_TRUE(ZevLogSender::sharedInstance().flush(5000));
    const QJsonArray uploads = s_standIn->requests(QStringLiteral("/logger/api/upload_log"));
    ASSERT_FALSE(uploads.isEmpty());
    const QByteArray record = QJsonDocument(uploads).toJson();
    EXPECT_TRUE(record.contains("loginAPIReplied"));
    EXPECT_TRUE(record.contains("token now"));
    // Every form of the token holds this part.
    EXPECT_FALSE(record.contains("TOKTAIL")) << record.constData();
}

// ------------------------------------------------------------ secrets and shutdown

TEST_F(Launch, TraceLogHoldsNeitherEntranceCodeNorExamTokenNorTheNetworksName)
{
    const QString ssid = QStringLiteral("ShopFloor");   // the profile's Wi-Fi network
    useProfile("macbookpro-intel-touchbar");
    ZevLogSender::sharedInstance().removeAllLogs();
    LoginView page;
    page.show();
    ASSERT_TRUE(launchUntilDone(page));
    QTest::qWait(1500);   // let a batch leave for the logger too
    const QString all = traceText();
    EXPECT_TRUE(all.contains("Login_MacOsParameter"));
    EXPECT_TRUE(all.contains("loginAPIReplied"));
    EXPECT_FALSE(all.contains(s_standIn->entranceCode()));
    EXPECT_FALSE(all.contains(AppDelegate::shared().ExamToken));
    EXPECT_TRUE(all.contains("Wi-Fi SSID: ***"));
    EXPECT_FALSE(all.contains(ssid)) << "the login sends the network's name, and never logs it";
    EXPECT_TRUE(QJsonDocument(loginForm()).toJson().contains(ssid.toUtf8())) << "the login still sends it";
}

// A network name of any length stays out of the trace log, the login's
// parameter dump included, and still goes out with the login.
TEST_F(Launch, AShortNetworkNameStaysOutOfTheTraceLog)
{
    const QString ssid = QStringLiteral("Qz7");
    ProfileVariant profile(QStringLiteral("macbookpro-intel-touchbar"), QStringLiteral("wifi"),
                           [&](QJsonObject &w) { w["ssid"] = ssid; });
    ASSERT_TRUE(profile.ok()) << qPrintable(profile.error());
    ZevLogSender::sharedInstance().removeAllLogs();
    LoginView page;
    page.show();
    ASSERT_TRUE(launchUntilDone(page));
    const QString all = traceText();
    EXPECT_TRUE(all.contains("Login_MacOsParameter"));
    EXPECT_TRUE(all.contains("Wi-Fi SSID: ***"));
    EXPECT_FALSE(all.contains(ssid)) << all.toStdString();
    EXPECT_TRUE(QJsonDocument(loginForm()).toJson().contains("\"" + ssid.toUtf8() + "\""))
        << "the login still sends it";
}

TEST_F(Launch, TerminationEndsOwnLoadProcessesOnly)
{
    auto outside = startOutsideYes();
    const qint64 a = LoadProcesses::shared().start();
    const qint64 b = LoadProcesses::shared().start();
    AppLaunch::shared().terminate(0);
    EXPECT_EQ(quits, QList<int>{0});
    const QList<qint64> running = Platform::commands().running();
    EXPECT_FALSE(running.contains(a));
    EXPECT_FALSE(running.contains(b));
    EXPECT_TRUE(processAlive(outside->processId())) << "a load-like process of someone else keeps running";
    outside->kill();
    outside->waitForFinished(5000);
}

namespace {
// Version checks sent and not yet answered.
int versionChecksUnderWay()
{
    int n = 0;
    for (const QNetworkReply *r : NetworkAccess::service().findChildren<QNetworkReply *>())
        n += !r->isFinished() && r->url().path().endsWith(QLatin1String("/update/corvane/osx/version"));
    return n;
}
}   // namespace

// Replies that land while the quit waits (for the last trace batch, which the
// logger answers late): the version check's failure and the results' outage
// open no alert, which nobody might answer, and the check is not started again.
TEST_F(Launch, RepliesDuringTheQuitOpenNoAlertAndStartNoRequest)
{
    useProfile("macbookpro-intel-touchbar");
    const struct {
        const char *name;
        bool versionFails;
    } cases[] = {{"the version check fails", true}, {"a result's update is dropped", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        s_standIn->reset();
        AppDelegate::shared().resetForTesting();
        AppLaunch::shared().resetForTesting();
        s_standIn->script({{"path", "/logger/api/upload_log"}, {"delay", 2.5}});
        if (c.versionFails)
            s_standIn->script(
                {{"path", "/update/corvane/osx/version"}, {"status", 500}, {"raw", "down"}, {"delay", 1}});
        else s_standIn->script({{"path", "/api/app/exam/update"}, {"delay", 1}, {"close", true}, {"times", 1}});
        AppLaunch::shared().applicationDidFinishLaunching(nullptr);
        ASSERT_TRUE(s_standIn->waitForRequests("/update/corvane/osx/version", 1, 10000));
        if (!c.versionFails) {
            TableViewController::checkbox("USB");
            ASSERT_TRUE(s_standIn->waitForRequests("/api/app/exam/update", 1, 10000));
        }
        Alerts::clearHistory();
        AppLaunch::shared().terminate(0);   // as SIGTERM does
        EXPECT_EQ(quits, QList<int>{0});
        quits.clear();
        for (const AlertSpec &a : Alerts::history())
            ADD_FAILURE() << "alert during the quit: " << a.message.toStdString();
        EXPECT_EQ(versionChecksUnderWay(), 0);
        EXPECT_EQ(s_standIn->requests("/update/corvane/osx/version").size(), 1);
    }
}

// A sheet open when the quit begins closes at once, before the quit's waits
// (the results' last chance, the trace log's last batch) and not after them.
TEST_F(Launch, QuitClosesAnOpenSheetAtOnce)
{
    useProfile("macbookpro-intel-touchbar");
    // The last batch is slow to arrive: the quit waits for it.
    s_standIn->script({{"path", "/logger/api/upload_log"}, {"delay", 2.5}});
    AppLaunch::shared().applicationDidFinishLaunching(nullptr);
    ASSERT_TRUE(QTest::qWaitFor([] { return AppLaunch::shared().hasFinishedLaunching(); }, 20000));
    Alerts::setResponder(nullptr);   // a real sheet, on the screen
    QWidget page;
    page.show();
    bool completed = false;
    Alerts::beginSheet(&page, {QStringLiteral("Open at the quit"), {}, {QStringLiteral("Retry")}},
                       [&completed](int) { completed = true; });
    const QPointer<QMessageBox> sheet = page.findChild<QMessageBox *>();
    ASSERT_TRUE(sheet && sheet->isVisible());

    // What the quit's own event loops see.
    bool quitting = false, observed = false, shownDuringQuit = false;
    QTimer probe;
    probe.setInterval(10);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (!quitting) return;
        observed = true;
        shownDuringQuit = shownDuringQuit || (sheet && sheet->isVisible());
    });
    probe.start();
    // As SIGTERM's notifier does: the quit runs inside an event of the main loop.
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&] {
        quitting = true;
        AppLaunch::shared().terminate(0);
        quitting = false;
        loop.quit();
    });
    loop.exec();
    EXPECT_EQ(quits, QList<int>{0});
    ASSERT_TRUE(observed) << "the quit handled no events while it waited";
    EXPECT_FALSE(shownDuringQuit) << "the sheet stayed on the screen through the quit";
    EXPECT_FALSE(completed);
    EXPECT_EQ(Alerts::openSheetCount(), 0);
}

// A quit (the window closed, or a signal) gives the results still waiting a
// short chance: what the service answers meanwhile arrives; the items it does
// not are named in the trace log, and to the operator when the window was closed.
TEST_F(Launch, QuitGivesWaitingResultsAShortChanceAndNamesThoseNotDelivered)
{
    useProfile("macbookpro-intel-touchbar");
    const struct {
        const char *name;
        bool fromWindow;
        int outageSeconds;
        bool delivered;
    } cases[] = {
        {"window, service back during the quit", true, 2, true},
        {"signal, service back during the quit", false, 2, true},
        {"window, service away", true, 60, false},
        {"signal, service away", false, 60, false},
    };
    const QString quitAlert = L("ALERT_Results_Not_Arrived_Quit_Title");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        s_standIn->reset();
        AppDelegate::shared().resetForTesting();
        AppLaunch::shared().resetForTesting();
        ZevLogSender::sharedInstance().removeAllLogs();
        // The exam service is away, the logger is not.
        ASSERT_FALSE(s_standIn
                         ->control("POST", "/_standin/outage",
                                   QStringLiteral(R"({"seconds": %1, "how": "refuse", "prefixes": ["/api/app/"]})")
                                       .arg(c.outageSeconds)
                                       .toUtf8())
                         .isEmpty());
        TableViewController::checkbox("USB");
        TableViewController::failbox("TouchPad");
        ASSERT_TRUE(QTest::qWaitFor([] { return ResultOutbox::shared().isAway(); }, 15000));
        Alerts::clearHistory();
        if (c.fromWindow) {
            // As in the application: the window's quit ends the event loop, whose end runs the termination.
            Sim::desktop().quitHandler = [this](int status) {
                quits << status;
                AppLaunch::shared().applicationWillTerminate();
            };
            MainWindow window;
            window.show();
            window.close();
        } else {
            AppLaunch::shared().terminate(0);   // as SIGTERM and SIGINT do
        }
        EXPECT_EQ(quits, QList<int>{0});
        quits.clear();
        EXPECT_EQ(s_standIn->requests("/api/app/exam/end").size(), c.delivered ? 2 : 0);
        EXPECT_EQ(ResultOutbox::shared().isEmpty(), c.delivered);
        const QStringList named = traceText().split('\n').filter("Results not delivered at quit");
        if (c.delivered) {
            EXPECT_TRUE(named.isEmpty()) << qPrintable(named.join('\n'));
        } else {
            ASSERT_EQ(named.size(), 1) << qPrintable(traceText());
            EXPECT_TRUE(named.at(0).contains("USB, TouchPad")) << qPrintable(named.at(0));
        }
        const QList<AlertSpec> told = alertsWithMessage(quitAlert);
        if (c.fromWindow && !c.delivered) {
            ASSERT_EQ(told.size(), 1);
            EXPECT_TRUE(told.at(0).informativeText.contains(L("USB"))
                        && told.at(0).informativeText.contains(L("TouchPad")))
                << told.at(0).informativeText.toStdString();
            EXPECT_GT(told.at(0).closeAfterMs, 0) << "the quit's alert closes by itself";
        } else {
            EXPECT_TRUE(told.isEmpty());
        }
        EXPECT_TRUE(alertsWithMessage(L("ALERT_Results_Waiting_Title")).isEmpty());
        Sim::desktop().quitHandler = [this](int status) { quits << status; };
    }
}

// With the exam service and the logger both away, a quit by signal shows no
// alert and the trace line cannot leave: the results not delivered are named
// on the standard error stream, for whoever ended the program.
TEST_F(Launch, QuitBySignalWithTheLoggerAwayNamesTheUndeliveredOnStandardError)
{
    useProfile("macbookpro-intel-touchbar");
    ZevLogSender::sharedInstance().removeAllLogs();
    AppLaunch::shared().applicationDidFinishLaunching(nullptr);
    ASSERT_TRUE(QTest::qWaitFor([] { return AppLaunch::shared().hasFinishedLaunching(); }, 20000));
    ASSERT_FALSE(s_standIn
                     ->control("POST", "/_standin/outage",
                               R"({"seconds": 60, "how": "refuse", "prefixes": ["/api/app/", "/logger/"]})")
                     .isEmpty());
    TableViewController::checkbox("USB");
    TableViewController::failbox("TouchPad");
    ASSERT_TRUE(QTest::qWaitFor([] { return ResultOutbox::shared().isAway(); }, 15000));
    Alerts::clearHistory();
    const QString err = standardErrorOf([] { AppLaunch::shared().terminate(0); });   // as SIGTERM does
    EXPECT_EQ(quits, QList<int>{0});
    EXPECT_FALSE(ResultOutbox::shared().isEmpty());
    EXPECT_TRUE(alertsWithMessage(L("ALERT_Results_Not_Arrived_Quit_Title")).isEmpty());
    const QStringList named = err.split('\n').filter("Results not delivered at quit");
    ASSERT_EQ(named.size(), 1) << qPrintable(err.right(3000));
    EXPECT_EQ(named.at(0), "Results not delivered at quit (4 requests): USB, TouchPad");
    EXPECT_TRUE(s_standIn->requests(QStringLiteral("/logger/api/upload_log")).isEmpty()) << "the logger was away";
}

// The results' last chance lasts its whole length from its start while the
// service stays away: a coarse timer would end it up to a twentieth early now
// and then, taking time from a service that comes back late in it.
TEST_F(Launch, TheLastChanceLastsItsWholeLength)
{
    useProfile("macbookpro-intel-touchbar");
    ASSERT_FALSE(
        s_standIn
            ->control("POST", "/_standin/outage", R"({"seconds": 120, "how": "refuse", "prefixes": ["/api/app/"]})")
            .isEmpty());
    constexpr int lengthMs = 2000;
    QStringList measured;
    for (int run = 0; run < 6; ++run) {
        ResultOutbox::shared().resetForTesting();
        AppDelegate::shared().resetForTesting();
        TableViewController::checkbox("USB");
        ASSERT_TRUE(QTest::qWaitFor([] { return ResultOutbox::shared().isAway(); }, 15000));
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(ResultOutbox::shared().deliverBeforeQuit(lengthMs));
        const qint64 ns = clock.nsecsElapsed();
        measured << QString::number(ns / 1e6, 'f', 1);
        EXPECT_GE(ns, qint64(lengthMs) * 1000000) << "run " << run << " ended early";
    }
    ResultOutbox::shared().resetForTesting();
    std::cout << "[last chance of " << lengthMs << " ms] lasted (ms): " << qPrintable(measured.join(' ')) << std::endl;
}
