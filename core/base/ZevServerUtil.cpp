/*
 * Maps API type numbers to their relative paths and descriptions, builds full addresses from the
 * configured API base, and picks the production or test logger address from the settings. Service
 * reply codes, zero or negative, are turned into readable texts. Extra-info keys become one-based
 * identifiers by their place in a fixed list.
 */
#include "core/base/ZevServerUtil.h"
#include "core/base/Settings.h"
#include <QUrl>

namespace {
// One row per API type: the path is appended to the API base, and the description goes to the
// caller's debug text.
struct ApiRow {
    unsigned type;
    const char *path;
    const char *description;
};

// The rows this application sends; the service's other rows are not used here.
const ApiRow kApiRows[] = {
    {0, "api/app/exam/start", "(Exam) Start"},
    {11, "api/app/crash", "Sending crash log"},
    {12, "api/app/crash", "Sending crash log"},
    {14, "api/app/exam/update", "Update test result"},
    {15, "api/app/exam/log/upload", "Uploading exam log"},
    {17, "api/app/exam/end", "Exam End"},
};

// Indexed by the negated reply code: 0 gives the first text, -1 the second, down to -23 for the
// last of the 24.
const char *const kReplyTexts[] = {
    "API succeeded.",
    "There is an error in the parameters.",
    "Login failed.",
    "Not permitted.",
    "Error.",
    "Invalid IP.",
    "The rule of the exam hasn't been set up yet.",
    "The exam isn't existed.",
    "The format of the test result isn't acceptable.",
    "The user isn't existed.",
    "Invalid User.",
    "The company isn't existed.",
    "The operator is duplicated.",
    "The operator isn't existed.",
    "The manager is duplicated.",
    "The manager isn't existed.",
    "The model is unsupported.",
    "The exam isn't completed.",
    "It can't be priced.",
    "The exam hasn been executed too many times.",
    "The entrance is expired.",
    "No point.",
    "The key of the API isn't existed.",
    "No price.",
};

// The test logger sits beside the production one: same path on a host
// prefixed with "test-" (the production host itself when that is loopback).
QString testLoggerUrl(const QString &production)
{
    QUrl url(production);
    const QString host = url.host();
    if (host.isEmpty() || host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost")) return production;
    url.setHost(QLatin1String("test-") + host);
    return url.toString();
}
}   // namespace

// Rows are searched in order and the first match wins; types 11 and 12 share one path. The three
// unnamed numbers are ignored. An unknown type gives an empty path and clears the debug text.
QString ZevServerUtil::serverAPIURL(unsigned apiType, unsigned, unsigned, unsigned, QString *debugInfo)
{
    for (const ApiRow &row : kApiRows) {
        if (row.type == apiType) {
            if (debugInfo) *debugInfo = QString::fromLatin1(row.description);
            return QString::fromLatin1(row.path);
        }
    }
    if (debugInfo) debugInfo->clear();
    return QString();
}

QString ZevServerUtil::serverGeneralAPIURL(unsigned generalType, unsigned, unsigned flag, QString *debugInfo)
{
    // Only general type 1, the logger, is known; any other gives an empty address. The second
    // number is ignored.
    if (generalType != 1) {
        if (debugInfo) debugInfo->clear();
        return QString();
    }
    if (debugInfo) *debugInfo = QStringLiteral("Logger.");
    const QString production = Settings::instance().loggerUrl;
    // The FlagTestLogger bit in flag switches to the test logger beside the production one.
    return (flag & FlagTestLogger) ? testLoggerUrl(production) : production;
}

QString ZevServerUtil::apiBase()
{
    QString base = Settings::instance().apiBase;
    // The slash is added so that appending a path never joins two words; an empty base becomes
    // "/".
    if (!base.endsWith(QLatin1Char('/'))) base += QLatin1Char('/');
    return base;
}

// An unknown type adds nothing, so the result is then the base alone.
QString ZevServerUtil::addressForApiType(unsigned apiType) { return apiBase() + serverAPIURL(apiType); }

QString ZevServerUtil::debugInfoWithServerReply(int code)
{
    const int count = int(sizeof(kReplyTexts) / sizeof(kReplyTexts[0]));
    // Compared without negating: -INT_MIN does not exist.
    if (code <= 0 && code > -count) return QString::fromLatin1(kReplyTexts[-code]);
    return QStringLiteral("Unknown.");
}

const QStringList &ZevServerUtil::extraInfoKeyArray()
{
    // Built once; a function-local static is initialised under the runtime's lock.
    static const QStringList keys = {
        "ExtraInfoPhoneName",
        "ExtraInfoOSVersion",
        "ExtraInfoAppBundleID",
        "ExtraInfoAppVersion",
        "ExtraInfoTimeZone",
        "ExtraInfoTime",
        "ExtraInfoCarrierName",
        "ExtraInfoCarrierISO",
        "ExtraInfoCarrierMCC",
        "ExtraInfoCarrierMNC",
        "ExtraInfoCarrierAccessTechnology",
        "ExtraInfoCarrierVoIP",
        "ExtraInfoCarrierSignal",
        "ExtraInfoWWANIP",
        "ExtraInfoWiFiIP",
        "ExtraInfoGPSLatitude",
        "ExtraInfoGPSLongitude",
        "ExtraInfoGPSAddress",
        "ExtraInfoCPUScore",
        "ExtraInfoMemorySpeed",
        "ExtraInfoDiskWriteSpeed",
        "ExtraInfoDiskReadSpeed",
        "ExtraInfoFreeSpace",
        "ExtraInfoTotalSpace",
        "ExtraInfoJB",
        "ExtraInfoRoot",
        "ExtraInfoRefurbished",
        "ExtraInfoiCloud",
        "ExtraInfoGoogleID",
        "ExtraInfoTouchID",
        "ExtraInfoBatteryCycleCount",
        "ExtraInfoBatteryDesignedCapacity",
        "ExtraInfoBatteryRawCapacity",
        "ExtraInfoBatteryRawMaxCapacity",
        "ExtraInfoBatteryTemperature",
        "ExtraInfoBatteryVoltage",
        "ExtraInfoBatteryAmperage",
        "ExtraInfoBatteryModel",
        "ExtraInfoBatteryHealth",
        "ExtraInfoBaseBand",
        "ExtraInfoVendorVersion",
        "ExtraInfoLastBoot",
        "ExtraInfoBootTime",
        "ExtraInfoBatteryTechnology",
        "ExtraInfoWifiSignal",
        "ExtraInfoPasswordConfigured",
        "ExtraInfoWifiSSID",
        "ExtraInfoAccelerometerTemperature",
        "ExtraInfoGyroTemperature",
        "ExtraInfoCompassTemperature",
        "ExtraInfoPressureTemperature",
        "ExtraInfoPageSize",
        "ExtraInfoBatteryLevel",
        "ExtraInfoPhoneNumber",
        "ExtraInfoSSDModel",
        "ExtraInfoTouchIDStatus",
        "ExtraInfoAppleID",
        "ExtraInfoDevelopStatus",
        "ExtraInfoEnableiCloudBackup",
        "ExtraInfoManufacturingDate",
        "ExtraInfoOrigin",
        "ExtraInfoFindMyiPhone",
        "ExtraInfoActivation",
        "kExtraInfoComputerName",
        "ExtraInfoComputerOSVersion",
        "ExtraInfoComputerAppBundleID",
        "ExtraInfoComputerAppVersion",
        "ExtraInfoComputerExecutingTime",
        "ExtraInfoComputerModel",
        "ExtraInfoComputerMacAddress",
        "ExtraInfoComputerCPUID",
        "ExtraInfoComputerDiskSerial",
        "ExtraInfoComputerUUID",
        "ExtraInfoDeviceManager",
        "ExtraInfoSamsungLock",
        "ExtraInfoUSBDebuggingMode",
    };
    return keys;
}

// indexOf gives -1 for an unknown key, so the result is 0 then; the first key in the list gives 1.
int ZevServerUtil::getIDOfExtraInfoWithKey(const QString &key) { return int(extraInfoKeyArray().indexOf(key)) + 1; }
