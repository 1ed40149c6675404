#include "core/app/AppLaunch.h"
#include "core/app/DeviceFactsProvider.h"
#include "core/app/LaunchInventory.h"
#include "core/base/Alerts.h"
#include "core/base/AppDelegate.h"
#include "core/base/AppLogDelegate.h"
#include "core/base/AutoRunControl.h"
#include "core/base/CrashReporter.h"
#include "core/base/CustomAPI.h"
#include "core/base/LoadProcesses.h"
#include "core/base/Localized.h"
#include "core/base/ModelFamily.h"
#include "core/base/NetworkAccess.h"
#include "core/base/NotificationCenter.h"
#include "core/base/Quitting.h"
#include "core/base/Redaction.h"
#include "core/base/ResultOutbox.h"
#include "core/base/Settings.h"
#include "core/base/Tls.h"
#include "core/base/VersionCompare.h"
#include "core/base/VolumePath.h"
#include "core/base/ZevLogSender.h"
#include "hardware/SMCSensors.h"
#include "hardware/SmcKeyDescriptions.h"
#include "hardware/GetSerialPortInfo.h"
#include "hardware/getDiskInfo.h"
#include "hardware/getInfo.h"
#include "platform/Platform.h"
#include "platform/Commands.h"
#include "platform/Desktop.h"
#include "platform/Registry.h"
#include "platform/Volumes.h"
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLayout>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QWidget>

namespace {
void log(const QString &text, unsigned level) { ZevLogSender::sharedInstance().addLog(text, level); }
QString L(const char *key) { return Localized::text(QString::fromLatin1(key)); }

}   // namespace

AppLaunch &AppLaunch::shared()
{
    static AppLaunch *instance = new AppLaunch();
    return *instance;
}

AppLaunch::AppLaunch()
{
    // The window closing (or any ordinary exit of the event loop) still ends our load processes.
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
                [this] { applicationWillTerminate(); });
}

void AppLaunch::resetForTesting()
{
    m_finished = false;
    m_running = false;
    m_terminated = false;
    m_terminating = false;
    m_fromWindow = false;
    m_window = nullptr;
    Alerts::setApplicationEnding(false);
    Quitting::resetForTesting();
}

void AppLaunch::applicationDidFinishLaunching(QWidget *mainWindow)
{
    if (m_running || m_finished) return;
    m_running = true;
    m_window = mainWindow;
    AppDelegate &d = AppDelegate::shared();
    const Settings &s = Settings::instance();

    // No Touch Bar customisation menu here; fresh exam tables; fixed addresses.
    d.TestDictionary.clear();
    d.OfficialWebSiteURL = QUrl(s.officialWebSite);
    const QString bundlePath = Platform::volumes().applicationBundlePath();
    log(QStringLiteral("App Bundle URL: %1").arg(bundlePath), LogLevelInfo);
    log(QStringLiteral("ApiUrlString: %1").arg(s.apiBase), LogLevelInfo);
    log(QStringLiteral("PortalUrlString: %1").arg(s.portalBase), LogLevelInfo);

    // Where we run from (a USB stick or the start-up disk).
    const QString mount = VolumePath::mountPointFor(bundlePath);
    log(QStringLiteral("URL for VolumeInfo: %1").arg(mount), LogLevelInfo);
    VolumeInfo(mount);

    // Stored cookies need no deleting: the web views' default profile and the network
    // managers keep cookies in memory only, so none survive an earlier run.

    // Crash handler, then the trace log with its uploader.
    static bool crashHandlerInstalled = false;
    if (!crashHandlerInstalled) {
        crashHandlerInstalled = true;
        UncaughtExceptionHandler::installUncaughtExceptionHandler();
    }
    AppLogDelegate::install();
    log(QStringLiteral("applicationDidFinishLaunching"), LogLevelTrace);

    // The device facts; the core reaches them through providers.
    d.deviceInfo = std::make_shared<getInfo>();
    installDeviceFactsProvider();
    AppLogDelegate::setFactsProvider([] {
        ReportFacts f;
        if (const auto info = AppDelegate::shared().deviceInfo) {
            f.serialNumber = info->sysSerialNumber();
            f.modelName = info->sysModelName();
            // A null name (none known) leaves the reports' "Product" line out.
            if (const QString web = info->ModelNameFromWeb(); !web.isNull()) f.modelNameFromWeb = web;
        }
        return f;
    });

    // The version check answers asynchronously; the window stays live meanwhile.
    CheckNewVersion([this] { continueAfterVersionCheck(); });
}

void AppLaunch::continueAfterVersionCheck()
{
    AppDelegate &d = AppDelegate::shared();
    log(QStringLiteral("Factory Version || Debug Mode"), LogLevelInfo);

    // Nothing below runs on a machine that is not a Mac.
    if (!checkMac(d.deviceInfo ? d.deviceInfo->sysModelID() : QString(),
                  d.deviceInfo ? d.deviceInfo->sysSerialNumber() : QString())) {
        m_running = false;
        return;
    }

    // Empty exam data until the login; auto-run off, 15 s countdowns.
    d.MacBookInfoDict.clear();
    d.ExamConfigDict.clear();
    AutoRunControl &autoRun = AutoRunControl::AutoRun();
    autoRun.setRunning(false);
    autoRun.setComplete(false);
    autoRun.setStartSecond(15);

    // Disks' S.M.A.R.T. status, keyboard and panel state.
    d.DiskSMART.clear();
    {
        GetSMART smart;
        smart.GetSMARTstatus();
        smart.GetNVMESMARTstatus();
    }
    d.KeyboardType = 0;
    d.LockPanel = 0;

    // SMC key catalogue; empty device lists.
    d.smcSensors = std::make_shared<SMCSensors>();
    d.USBdeviceArray.clear();
    d.ThunderboltdeviceArray.clear();

    // The Thunderbolt monitor scans once right away and keeps watching.
    if (!m_thunderboltProbe) m_thunderboltProbe = new GetSerialPortInfo(this);
    m_thunderboltProbe->monitorThunderboltConnection();

    // Inventory lists filled further down.
    d.TemperatureKeys.clear();
    d.VoltageKeys.clear();
    d.CurrentKeys.clear();
    d.TestTonesKey.clear();
    d.QuarrowCosmeticArray.clear();

    // USB devices (host controllers, then devices) and the built-in keyboard.
    if (!m_usbProbe) m_usbProbe = new GetSerialPortInfo(this);
    m_usbProbe->detectUSBwithMatchingDict(RegistryMatch::byClass(QStringLiteral("AppleUSBHostController")));
    m_usbProbe->detectUSBwithMatchingDict(RegistryMatch::byClass(QStringLiteral("IOUSBDevice")));
    GetSerialPortInfo::getHSSPIControllerKeyboard();

    LaunchInventory::collectTestTones(LaunchInventory::toneDirectory());
    d.KeyDescriptions = std::make_shared<SmcKeyDescriptions>();
    d.diskInfo = std::make_shared<getDiskInfo>();

    // Result tables; a layout pass so the login page is in place before the notification.
    d.FanDict.clear();
    d.ExteriorResult.clear();
    d.ExamResult.clear();
    if (m_window && m_window->layout()) m_window->layout()->activate();
    d.allKeys.clear();
    d.checkKeys.clear();

    // What later pages read: SMC key lists, Bluetooth controller, built-in display.
    LaunchInventory::collectSmcKeys();
    LaunchInventory::BluetoothInfo();
    LaunchInventory::getDisplayInfo();

    // The login page takes over from here.
    m_running = false;
    m_finished = true;
    log(QStringLiteral("QuarrowCheckRecycleAvailability"), LogLevelTrace);
    NotificationCenter::defaultCenter().post(QStringLiteral("QuarrowCheckRecycleAvailability"));
    emit launchFinished();
}

void AppLaunch::CheckNewVersion(std::function<void()> done)
{
    if (m_terminated) return;   // no request once the application is ending
    const QUrl url(Settings::instance().apiBase + QStringLiteral("update/corvane/osx/version"));
    QNetworkRequest request(url);
    request.setSslConfiguration(Tls::configuration());
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    QNetworkReply *reply =
        NetworkAccess::send(NetworkAccess::service(), request, "GET", {}, 5000, NetworkAccess::ReplyBound::VersionText);
    connect(reply, &QNetworkReply::finished, this, [this, reply, done] { versionReplied(reply, done); });
}

void AppLaunch::versionReplied(QNetworkReply *reply, std::function<void()> done)
{
    reply->deleteLater();
    if (m_terminated) {
        // Landed during the quit (the last trace batch's wait): it neither asks nor goes on.
        log(QStringLiteral("Version check answered during the quit: ignored"), LogLevelInfo);
        return;
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A reply that did not arrive whole (or was over its bound) has no text to read.
    const QString transferError = NetworkAccess::transferError(reply);
    const QString body = transferError.isEmpty() ? QString::fromUtf8(reply->readAll()).trimmed() : QString();
    // A text longer than any version number is no version (and is never shown whole).
    const bool tooLong = body.size() > MaxVersionChars;
    const QString latest = tooLong ? QString() : body;
    const QString current = Settings::instance().appVersion;
    AppDelegate::shared().LastestVersion = latest;
    log(QStringLiteral("Current Version: %1\nLastest Version: %2")
            .arg(current, Redaction::bounded(body, Redaction::MaxLoggedReplyChars)),
        LogLevelInfo);

    // Only a successful reply with a version text counts as an answer.
    if (reply->error() != QNetworkReply::NoError || status < 200 || status > 299 || latest.isEmpty()) {
        const QString why = tooLong ? QStringLiteral("a reply of %1 characters is no version").arg(body.size())
                            : !transferError.isEmpty() ? transferError
                                                       : reply->errorString();
        log(QStringLiteral("Version check failed: HTTP %1, %2").arg(status).arg(why), LogLevelError);
        Alerts::runModal({L("ALERT_Check_New_Version_Error"), QString(), {L("Retry")}});
        CheckNewVersion(done);
        return;
    }
    if (VersionCompare::isNewer(latest, current)) {
        log(QStringLiteral("Old Version: %1").arg(current), LogLevelWarning);
        Alerts::runModal(
            {L("ALERT_New_Version"),
             QStringLiteral("%1: %2\n%3: %4").arg(L("Current_Version"), current, L("Lastest_Version"), latest),
             {}});
    }
    if (done) done();
}

void AppLaunch::VolumeInfo(const QString &mountPath)
{
    AppDelegate &d = AppDelegate::shared();
    const std::optional<QVariantMap> desc = Platform::volumes().diskDescription(mountPath);
    if (!desc) {
        d.isInUSB = false;
        log(QStringLiteral("No disk description for %1").arg(mountPath), LogLevelWarning);
        return;
    }
    log(QStringLiteral("DADiskCopyDescription: %1")
            .arg(QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(*desc)).toJson(QJsonDocument::Compact))),
        LogLevelInfo);
    const QString protocol = desc->value(QStringLiteral("DADeviceProtocol")).toString();
    d.isInUSB = protocol == QLatin1String("USB");
    if (d.isInUSB) log(QStringLiteral("Corvane is in USB device"), LogLevelInfo);
    else log(QStringLiteral("Corvane is in %1 device").arg(protocol), LogLevelInfo);
}

bool AppLaunch::checkMac(const QString &modelID, const QString &serialNumber)
{
    if (ModelFamily::isMac(modelID)) return true;

    const QJsonArray records{QJsonObject{
        {QStringLiteral("EXAM"), QStringLiteral("Not A Mac")},
        {QStringLiteral("RESULT"), 1},
        {QStringLiteral("REASON"), QStringLiteral("")},
        {QStringLiteral("DATA"), QJsonArray{QJsonObject{{QStringLiteral("Model ID"), modelID}}}},
    }};
    const QString json = QString::fromUtf8(QJsonDocument(records).toJson(QJsonDocument::Indented));
    const QVariantMap params{
        {QStringLiteral("EXAM"), modelID},
        {QStringLiteral("IMEI"), serialNumber.isNull() ? QStringLiteral("") : serialNumber},
        {QStringLiteral("EXAM_TOKEN"),
         AppDelegate::shared().ExamToken.isNull() ? QStringLiteral("") : AppDelegate::shared().ExamToken},
        {QStringLiteral("EXAM_LOG_JSON"), json},
    };
    // The reply's content does not matter, but the log must leave before we quit.
    auto replied = std::make_shared<bool>(false);
    auto wait = std::make_shared<QEventLoop>();
    CustomAPI::postToServerWithType(15, params, this, [replied, wait](const QVariantMap &, const QVariant &) {
        *replied = true;
        wait->quit();
    });
    log(json, LogLevelError);
    log(QStringLiteral("Not a Mac (%1): quitting").arg(modelID), LogLevelError);
    Alerts::runModal({L("ALERT_Not_Mac"), QString(), {}});
    if (!*replied) {
        QTimer::singleShot(CustomAPI::FormTimeoutMs + 1000, wait.get(), &QEventLoop::quit);
        wait->exec();
    }
    terminate(0);
    return false;
}

namespace {
int g_finalResultsMsForTesting = 0;
}

int AppLaunch::finalResultsMs() { return g_finalResultsMsForTesting > 0 ? g_finalResultsMsForTesting : FinalResultsMs; }

void AppLaunch::setFinalResultsMsForTesting(int ms) { g_finalResultsMsForTesting = qMax(0, ms); }

void AppLaunch::applicationWillTerminate()
{
    if (m_terminated) return;
    m_terminated = true;
    m_terminating = true;
    // The exam stands still from here: the waits below handle events, and an
    // item judged in them would be a result nobody's exam produced.
    Quitting::begin();
    // The waits below handle events: a reply landing in them must not open an
    // alert that nobody answers (the window may be gone) and so never end.
    Alerts::setApplicationEnding(true);
    log(QStringLiteral("applicationWillTerminate"), LogLevelInfo);
    LoadProcesses::shared().stopAllAndWait();
    ResultOutbox &outbox = ResultOutbox::shared();
    const bool delivered = outbox.deliverBeforeQuit(finalResultsMs());
    // The last lines (these included) leave before the process does.
    ZevLogSender::sharedInstance().flush(FinalLogFlushMs);
    if (!delivered && m_fromWindow) outbox.alertNotArrivedAtQuit(QuitAlertMs);
    m_terminating = false;
}

void AppLaunch::terminate(int exitStatus)
{
    if (m_terminating) {
        // A signal during the termination: the quit follows once it is done;
        // quitting now would end its waits at once.
        Alerts::closeOpen();
        return;
    }
    applicationWillTerminate();
    Platform::desktop().quit(exitStatus);
}

void AppLaunch::quitFromWindow()
{
    if (m_terminating) return;   // that termination quits
    m_fromWindow = true;
    Quitting::begin();
    Platform::desktop().quit(0);
}

QString AppLaunch::runCommand(const QString &program, const QStringList &arguments)
{
    return QString::fromUtf8(Platform::commands().run(program, arguments).output);
}
