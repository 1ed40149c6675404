/*
 * Runs the login page. Once launch has finished and the page is shown, or once the
 * QuarrowCheckRecycleAvailability notification arrives, it asks the partner service whether this
 * machine can be recycled, and on a yes it logs in with a large set of machine facts. The login
 * reply is checked for a machine description, a text token and well-formed exam rules; when all
 * hold, it sets the exam order and token and emits loginSucceeded. Failures show a sheet, mostly
 * with a Retry button that repeats the failed request; a refusal of recycling or a missing
 * description ends the application. m_started makes the pre-check start at most once per page.
 */
#include "core/app/LoginView.h"
#include "core/app/AppLaunch.h"
#include "core/base/Alerts.h"
#include "core/base/ApiError.h"
#include "core/base/AppDelegate.h"
#include "core/base/AppLogDelegate.h"
#include "core/base/ExamOrder.h"
#include "core/base/Localized.h"
#include "core/base/NetworkAccess.h"
#include "core/base/NotificationCenter.h"
#include "core/base/Redaction.h"
#include "core/base/ServiceReply.h"
#include "core/base/Settings.h"
#include "core/base/Tls.h"
#include "core/base/ZevLogSender.h"
#include "core/base/CustomAPI.h"
#include "hardware/PFSystemKitBatteryReport.h"
#include "hardware/getDiskInfo.h"
#include "hardware/getInfo.h"
#include "platform/Platform.h"
#include "platform/Authentication.h"
#include "platform/Camera.h"
#include "platform/CloudIdentity.h"
#include "platform/Desktop.h"
#include "platform/Network.h"
#include "platform/Sysctl.h"
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPushButton>
#include <QTimeZone>
#include <QTimer>
#include <QVBoxLayout>

namespace {
void log(const QString &text, unsigned level) { ZevLogSender::sharedInstance().addLog(text, level); }
QString L(const char *key) { return Localized::text(QString::fromLatin1(key)); }
QString dump(const QVariant &v)
{
    return QString::fromUtf8(QJsonDocument::fromVariant(v).toJson(QJsonDocument::Compact));
}
// An empty optional becomes an invalid QVariant rather than a zero, so the body can tell an
// unknown value from 0.
template <typename T> QVariant opt(const std::optional<T> &v) { return v ? QVariant::fromValue(*v) : QVariant(); }

// Disk facts of the launch, index-aligned per disk.
void fillDiskFacts(LoginFacts &f)
{
    // Without disk information from launch, every disk field keeps its default.
    const auto disks = AppDelegate::shared().diskInfo;
    if (!disks) return;
    f.hardDriveModel = disks->hardDriveModel;
    f.hardDriveSerialNumber = disks->hardDriveSerialNumber;
    f.hardDriveMediumType = disks->hardDriveMediumType;
    f.hardDriveBsdName = disks->hardDriveBsdName;
    f.diskUtilityCapacity = disks->DiskUtilityCapacity;
    f.modelCapacity = disks->ModelCapacity;
    f.hardDriveCapacity = disks->hardDriveCapacity;
}

QString macAddressText(const QVariant &v)
{
    // Text passes through unchanged; bytes become lower-case, colon-separated hex, e.g. bytes 0xAB
    // 0x01 give "ab:01"; no bytes give an empty, non-null string.
    if (v.typeId() == QMetaType::QString) return v.toString();
    const QByteArray bytes = v.toByteArray();
    if (bytes.isEmpty()) return QString(QLatin1String(""));
    return QString::fromLatin1(bytes.toHex(':'));
}
}   // namespace

QString LoginView::vendorWebSite() { return QStringLiteral("https://www.vendor-products.com/"); }

LoginView::LoginView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("LoginView"));
    log(QStringLiteral("Login view did load"), LogLevelInfo);

    auto *layout = new QVBoxLayout(this);
    m_icon = new QLabel(this);
    m_icon->setObjectName(QStringLiteral("QuarrowIcon"));
    m_icon->setAlignment(Qt::AlignCenter);
    m_title = new QLabel(QStringLiteral("Quarrow Recycle"), this);
    m_title->setAlignment(Qt::AlignCenter);
    QFont f = m_title->font();
    f.setPointSize(24);
    f.setBold(true);
    m_title->setFont(f);
    m_codeField = new QLineEdit(this);
    m_codeField->setObjectName(QStringLiteral("loginCodeTf"));
    m_loginButton = new QPushButton(L("Login"), this);
    m_loginButton->setObjectName(QStringLiteral("loginButton"));
    m_loginButton->setDefault(true);   // Return presses it
    // Disabled until a failed login turns it back on; the success path never does.
    m_loginButton->setEnabled(false);
    layout->addStretch();
    layout->addWidget(m_icon);
    layout->addWidget(m_title);
    layout->addWidget(m_codeField, 0, Qt::AlignHCenter);
    layout->addWidget(m_loginButton, 0, Qt::AlignHCenter);
    layout->addStretch();
    connect(m_loginButton, &QPushButton::clicked, this, [this] { LoginButtonPressed(); });

    // The password, camera and cloud facts are read once here and reused by every later login
    // attempt.
    m_hasPassword = Platform::authentication().loginPasswordSet();
    readCameraFacts();
    const std::optional<QByteArray> cloudToken = Platform::cloudIdentity().ubiquityIdentityToken();
    // A token that is present but empty counts as no cloud account.
    m_iCloudAvailable = cloudToken && !cloudToken->isEmpty();

    // Observing from construction on, and checking the launch state when shown,
    // means the launch's notification cannot be missed whichever comes first.
    NotificationCenter &nc = NotificationCenter::defaultCenter();
    nc.addObserver(this, QStringLiteral("QuarrowCheckRecycleAvailability"),
                   [this](const QVariantMap &) { startOnce(); });
}

LoginView::~LoginView() = default;

void LoginView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // "Login" is heard only while the page is on screen.
    NotificationCenter &nc = NotificationCenter::defaultCenter();
    // Removing before adding keeps a single observer however often the page is shown.
    nc.removeObserver(this, QStringLiteral("Login"));
    nc.addObserver(this, QStringLiteral("Login"), [this](const QVariantMap &) { LoginButtonPressed(); });
    // Deferred so the show completes first; if the launch notification starts the check in
    // between, startOnce's flag stops a second start.
    if (AppLaunch::shared().hasFinishedLaunching() && !m_started) QTimer::singleShot(0, this, [this] { startOnce(); });
}

void LoginView::hideEvent(QHideEvent *event)
{
    NotificationCenter::defaultCenter().removeObserver(this, QStringLiteral("Login"));
    QWidget::hideEvent(event);
    // Sheets left open on this page are closed when it hides.
    Alerts::endSheets(this);
}

void LoginView::startOnce()
{
    // Retries call CheckRecycleAvailability directly, so this flag never blocks them.
    if (m_started) return;
    m_started = true;
    CheckRecycleAvailability();
}

void LoginView::readCameraFacts()
{
    // A camera without a unique id counts as none: all three facts stay empty.
    m_cameraName = m_cameraModel = m_frontCameraID = QString(QLatin1String(""));
    const std::optional<VideoDevice> device = Platform::camera().defaultVideoDevice();
    if (!device || device->uniqueID.isEmpty()) return;
    m_cameraName = device->localizedName;
    m_cameraModel = device->modelID;
    m_frontCameraID = device->uniqueID;
}

// ---------------------------------------------------------------- pre-check

void LoginView::CheckRecycleAvailability()
{
    AppDelegate &d = AppDelegate::shared();
    const QJsonObject body{
        {QStringLiteral("device"), d.deviceInfo ? d.deviceInfo->sysModelID() : QString()},
        {QStringLiteral("market_name"), d.deviceInfo ? d.deviceInfo->ModelNameFromWeb() : QString()},
        {QStringLiteral("device_type"), QStringLiteral("macbook")},
    };
    // The body is logged compact but sent indented; both carry the same three fields, with empty
    // strings when no device information exists.
    QNetworkRequest request(QUrl(Settings::instance().quarrowBase + QStringLiteral("/api/recycle/check")));
    request.setSslConfiguration(Tls::configuration());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setRawHeader("Accept", "application/json");
    log(QStringLiteral("Quarrow recycle check: %1")
            .arg(QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact))),
        LogLevelInfo);
    QNetworkReply *reply = NetworkAccess::send(NetworkAccess::direct(), request, "POST",
                                               QJsonDocument(body).toJson(QJsonDocument::Indented), 60000,
                                               NetworkAccess::ReplyBound::PartnerJson);
    connect(reply, &QNetworkReply::finished, this, [this, reply] { precheckReplied(reply); });
    // A page that goes first leaves no reply behind.
    connect(this, &QObject::destroyed, reply, &QObject::deleteLater);
}

void LoginView::precheckReplied(QNetworkReply *reply)
{
    // Scheduled for deletion first, so every return path below frees the reply.
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QString transferError = NetworkAccess::transferError(reply);
    // The body is read only when no transfer error was reported, so a failed transfer parses as
    // having no result.
    const QByteArray data = transferError.isEmpty() ? reply->readAll() : QByteArray();
    // Success needs no network error and a 2xx status; for example, a 2xx reply with body
    // {"result":0} goes straight to login.
    const bool transportOk = reply->error() == QNetworkReply::NoError && status >= 200 && status <= 299;
    const QJsonDocument doc = QJsonDocument::fromJson(data);
    const QJsonValue result = doc.isObject() ? doc.object().value(QStringLiteral("result")) : QJsonValue();
    log(QStringLiteral("Quarrow recycle check reply: HTTP %1 %2").arg(status).arg(QString::fromUtf8(data.left(512))),
        LogLevelInfo);

    if (transportOk && result.isDouble() && result.toDouble() == 0) {
        LoginButtonPressed();
        return;
    }
    // A numeric -1 means recycling is refused: a blocking alert is shown, then the application
    // quits with status 0.
    if (transportOk && result.isDouble() && result.toDouble() == -1) {
        log(QStringLiteral("Quarrow: this machine cannot be recycled; quitting"), LogLevelWarning);
        Alerts::runModal({L("ALERT_Quarrow_Cannot_Recycle"), L("ALERT_Quarrow_Cannot_Recycle_Info"), {}});
        AppLaunch::shared().terminate(0);
        return;
    }
    log(QStringLiteral("Quarrow recycle check failed: %1")
            .arg(transferError.isEmpty() ? reply->errorString() : transferError),
        LogLevelError);
    // Any other outcome (a transport failure, or a result that is non-numeric or some other
    // number) offers Retry, which repeats the check. m_started stays set, so startOnce cannot
    // begin a parallel check.
    Alerts::beginSheet(this, {L("ALERT_Quarrow_Check_Retry"), L("ALERT_Quarrow_Check_Retry_Info"), {L("Retry")}},
                       [this](int) { CheckRecycleAvailability(); });
}

// ---------------------------------------------------------------- login request

LoginFacts LoginView::gatherFacts() const
{
    AppDelegate &d = AppDelegate::shared();
    LoginFacts f;
    f.entranceCode = Settings::instance().entranceCode;
    f.bundleId = AppLogDelegate::bundleIdentifier();
    f.appVersion = Settings::instance().appVersion;

    if (const auto info = d.deviceInfo) {
        f.serial = info->sysSerialNumber();
        f.uuid = info->sysUUID();
        f.modelID = info->sysModelID();
        f.osVersion = info->sysOSVersion();
        f.computerName = info->sysName();
        f.processorName = info->sysProcessorName();
        f.processorSpeed = info->sysProcessorSpeed();
        f.graphicCardModelName = info->graphicCardModelName();
        f.graphicCardMemory = opt(info->graphicCardMemory());
        f.processorCount = int(info->sysProcessorCount());
        f.physicalMemoryGiB = info->sysPhysicalMemory();
        f.pageSize = opt(info->PageSize());
        f.l1d = opt(info->L1dCacheSize());
        f.l1i = opt(info->L1iCacheSize());
        f.l2 = opt(info->L2CacheSize());
        f.l3 = opt(info->L3CacheSize());
        f.resolutionWidth = info->ResolutionWidth();
        f.resolutionHeight = info->ResolutionHeight();
        f.ppi = info->PPI();
        f.produceYear = info->ProduceYear();
        f.produceWeek = opt(info->ProduceWeek());
        f.produceLocation = opt(info->ProduceLocation());
        f.dimmSpeeds = info->dimmSpeedsColumns();
        f.dimmTypes = info->dimmTypesColumns();
        f.dimmSlotNames = info->dimmSlotNamesColumns();
        f.dimmManufacturer = info->dimmManufacturerColumns();
        f.dimmPartNumber = info->dimmPartNumberColumns();
    }

    // Uses master port 0; the serial is read only after the details call, and it stays unset when
    // no report object is made.
    if (auto battery = PFSystemKitBatteryReport::initWithMasterPort(0)) {
        battery->batteryDetailsWithError();
        f.batterySerial = battery->serial();
    }
    f.cameraName = m_cameraName;
    f.cameraModel = m_cameraModel;
    f.cameraUniqueId = m_frontCameraID;

    // Wi-Fi: the joined network's name and signal; the hardware address only with a network.
    Network &net = Platform::network();
    f.wifiSSID = net.currentSsid();
    f.wifiRSSI = net.interfaceRssi();   // the interface's value, joined or not
    // With no joined network the hardware address stays empty, while the RSSI is still sent.
    if (!f.wifiSSID.isEmpty()) f.wifiAddress = macAddressText(net.en0HardwareAddress());

    f.now = QDateTime::currentDateTime();
    f.timeZoneAbbreviation = QTimeZone::systemTimeZone().abbreviation(f.now);
    // Boot time and uptime are filled only for a positive boot time; uptime is clamped at 0 if the
    // clock reads earlier than boot, e.g. now 1000 and boot 1200 give 0.
    if (const auto boot = Platform::sysctl().number(QStringLiteral("kern.boottime")); boot && *boot > 0) {
        f.bootTime = QDateTime::fromSecsSinceEpoch(*boot);
        f.uptimeSeconds = std::max<qint64>(0, f.now.toSecsSinceEpoch() - *boot);
    }
    f.hasPassword = m_hasPassword;
    f.iCloudAvailable = m_iCloudAvailable;

    // Unset Bluetooth facts, as after a failed launch query, are sent as an empty map.
    f.bluetoothDict = d.BluetoothDict.value_or(QVariantMap());
    f.displayInfoDict = d.DisplayInfoDict;
    f.usbDevices = d.USBdeviceArray;
    f.diskSmart = d.DiskSMART;
    fillDiskFacts(f);
    return f;
}

void LoginView::LoginButtonPressed()
{
    // Disabled for the duration of the request; only the failure paths of loginAPIReplied turn it
    // back on.
    m_loginButton->setEnabled(false);
    log(QStringLiteral("Start Login"), LogLevelInfo);
    const LoginFacts facts = gatherFacts();
    // The network's name is personal data: masked in this line and wherever it shows later.
    Redaction::registerName(facts.wifiSSID);
    log(QStringLiteral("Wi-Fi SSID: %1")
            .arg(facts.wifiSSID.isEmpty() ? QString() : QString::fromLatin1(Redaction::Mask)),
        LogLevelInfo);
    log(QStringLiteral("Computer Name: %1").arg(facts.computerName), LogLevelInfo);
    // The entrance code is a secret: registered with the redactor, never written out.
    Redaction::registerSecret(facts.entranceCode);
    log(QStringLiteral("loginCode: %1")
            .arg(facts.entranceCode.isEmpty() ? QStringLiteral("(not set)") : QString::fromLatin1(Redaction::Mask)),
        LogLevelInfo);
    if (facts.entranceCode.isEmpty()) log(QStringLiteral("No entrance code is configured"), LogLevelError);
    log(QStringLiteral("App Version: %1").arg(facts.appVersion), LogLevelInfo);
    // The whole body is dumped through the redactor, which masks the name and secret registered
    // just above wherever they appear.
    const QVariantMap body = LoginBody::build(facts);
    log(Redaction::redact(QStringLiteral("Login_MacOsParameter: %1").arg(dump(body))), LogLevelInfo);
    // Request type 0 is sent with the body, and the reply is routed to loginAPIReplied.
    CustomAPI::postToServerWithType(
        0, body, this, [this](const QVariantMap &reply, const QVariant &id) { loginAPIReplied(reply, id); });
}

// ---------------------------------------------------------------- login reply

QString LoginView::examRuleProblem(const QVariantMap &reply)
{
    // The item lists are read as lists of codes: anything else (a text read
    // one character at a time, an object) would give an exam of no items.
    if (!reply.contains(QStringLiteral("EXAM_RULE"))) return {};
    const QVariant rule = reply.value(QStringLiteral("EXAM_RULE"));
    // A missing rule passes. A present rule must be a map, and each item list it holds must be a
    // QVariantList, so "EXAM_AUTO_ITEMS": "A1" fails.
    if (rule.typeId() != QMetaType::QVariantMap) return QStringLiteral("EXAM_RULE is not a dictionary");
    const QVariantMap map = rule.toMap();
    for (const char *key : {"EXAM_AUTO_ITEMS", "EXAM_MANUAL_ITEMS"}) {
        const QString name = QString::fromLatin1(key);
        if (map.contains(name) && map.value(name).typeId() != QMetaType::QVariantList)
            return QStringLiteral("%1 is not a list").arg(name);
    }
    return {};
}

void LoginView::loginAPIReplied(const QVariantMap &reply, const QVariant &)
{
    AppDelegate &d = AppDelegate::shared();
    // The token is a secret from the moment it arrives, before the reply is logged.
    const QVariant tokenValue = reply.value(QStringLiteral("EXAM_TOKEN"));
    // A token of any non-text type is treated as empty, which then fails the usability check
    // below.
    const QString token = tokenValue.typeId() == QMetaType::QString ? tokenValue.toString() : QString();
    Redaction::registerSecret(token);
    log(Redaction::redactBounded(QStringLiteral("loginAPIReplied: %1").arg(dump(reply)),
                                 Redaction::MaxLoggedReplyChars),
        LogLevelTrace);

    m_examRule.clear();
    const QVariant info = reply.value(QStringLiteral("MACBOOK_INFO"));
    const bool hasInfo = reply.contains(QStringLiteral("MACBOOK_INFO"));
    // A MACBOOK_INFO that is not a map becomes an empty map here; hasInfo still records that the
    // key was present.
    d.MacBookInfoDict = info.toMap();
    d.ExamConfigDict = reply.value(QStringLiteral("EXAM_CONFIG")).toMap();
    m_examRule = reply.value(QStringLiteral("EXAM_RULE")).toMap();
    if (!reply.contains(QStringLiteral("EXAM_CONFIG"))) {
        log(QStringLiteral("testDelegate.ExamConfigDict == nil"), LogLevelError);
        // A reply without EXAM_CONFIG still goes on, with the default config built around the
        // vendor web site.
        d.ExamConfigDict = ExamOrder::defaultExamConfig(vendorWebSite());
    }
    auto logged = [](const QVariant &v) { return Redaction::bounded(dump(v), Redaction::MaxLoggedReplyChars); };
    log(QStringLiteral("MacbookInfoDict: %1").arg(logged(d.MacBookInfoDict)), LogLevelInfo);
    log(QStringLiteral("ExamConfigDict: %1").arg(logged(d.ExamConfigDict)), LogLevelInfo);
    log(QStringLiteral("ExamRuleDict: %1").arg(logged(m_examRule)), LogLevelInfo);
    const std::optional<int> result = ServiceReply::result(reply);
    const QString resultText = result ? QString::number(*result) : QStringLiteral("(not a number)");
    log(QStringLiteral("Login Result: %1").arg(resultText), LogLevelInfo);

    // A success must bring what the exam needs: a machine description that is
    // a dictionary and a token that is text. Anything else cannot be used and
    // fails like a broken reply, with a retry.
    int code = result.value_or(CustomAPI::TransportFailure);
    // Only code 0 with MACBOOK_INFO present enters the success checks; code 0 without it skips to
    // the description-failure sheet below.
    if (code == 0 && hasInfo) {
        const bool infoUsable = info.typeId() == QMetaType::QVariantMap;
        const bool tokenUsable = !token.trimmed().isEmpty();
        const QString ruleProblem = examRuleProblem(reply);
        if (infoUsable && tokenUsable && ruleProblem.isEmpty()) {
            // The exam order is built from the rule plus the model and processor, before the token
            // is stored and the known secrets are refreshed.
            ExamOrder::setExamOrder(m_examRule, d.deviceInfo ? d.deviceInfo->sysModelID() : QString(),
                                    d.deviceInfo ? d.deviceInfo->sysProcessorName() : QString());
            d.ExamToken = token;
            Redaction::refreshKnownSecrets();
            emit loginSucceeded();
            return;
        }
        log(QStringLiteral("Login reply unusable: %1")
                .arg(!infoUsable    ? QStringLiteral("MACBOOK_INFO is not a dictionary")
                     : !tokenUsable ? QStringLiteral("EXAM_TOKEN is not text")
                                    : ruleProblem),
            LogLevelError);
        d.MacBookInfoDict.clear();
        // An unusable success is downgraded, so the operator gets a retry sheet rather than the
        // quitting one. For example, a reply with result 0 and an EXAM_TOKEN of spaces ends here.
        code = CustomAPI::TransportFailure;
    }

    m_loginButton->setEnabled(true);
    log(QStringLiteral("Login Result: %1").arg(resultText), LogLevelWarning);
    // At this point code 0 can only mean MACBOOK_INFO was absent; the sheet's callback opens the
    // official web site and quits.
    if (code == 0) {
        Alerts::beginSheet(this, {L("ALERT_Macbook_Info_Fail_Title"), L("ALERT_Macbook_Info_Fail_Content"), {}},
                           [](int) {
                               Platform::desktop().openUrl(AppDelegate::shared().OfficialWebSiteURL);
                               AppLaunch::shared().terminate(0);
                           });
        return;
    }
    QString infoText = ApiError::getErrorStringFromResponse(code);
    const QString serial = d.deviceInfo ? d.deviceInfo->sysSerialNumber() : QString();
    // For result -1 on a machine with no serial number, a line saying so is added under the
    // server's text.
    if (code == -1 && serial.isEmpty()) infoText = QStringLiteral("%1\n%2").arg(infoText, L("Alert_No_Serial_Number"));
    // Retry gathers the facts again and sends a fresh login.
    Alerts::beginSheet(this, {L("ALERT_Login_Fail_Title"), infoText, {L("Retry")}},
                       [this](int) { LoginButtonPressed(); });
}
