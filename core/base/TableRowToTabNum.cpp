/*
 * Maps exam item codes to item keys through a fixed table that starts at code 1000, fills the
 * shared TestDictionary from the exam's test order, builds the key-to-code table the reporters
 * use, and folds the three audio keys into one tab identifier.
 */
#include "core/base/TableRowToTabNum.h"
#include "core/base/AppDelegate.h"
#include "core/base/ZevLogSender.h"
#include "core/base/Redaction.h"
#include <QStringList>

namespace {
// Index i holds the key of code 1000 + i.
const char *const kKeys[] = {
    "QuarrowCosmetics",
    "Keyboard",
    "TouchPad",
    "Camera",
    "Microphone",
    "LeftSpeaker",
    "RightSpeaker",
    "Headphone",
    "USB",
    "Thunderbolt",
    "HDMI",
    "SDcard",
    "Bluetooth",
    "Display",
    "BatteryHealth",
    "Fan",
    "Temperature",
    "DiskSMART",
    "WiFi",
    "ForceTouch",
    "LightSensor",
    "TouchID",
    "KeyboardLed",
    "SystemInfo",
    "FiveFingerTouch",
    "LeftClick",
    "RightClick",
    "HeadphoneJack",
    "ChargePort",
    "TouchScreen",
    "MusicPlay",
    "BatteryTest",
    "LocationTest",
    "SiriTest",
    "BatteryManual",
    "",
    "",
    "",
    "TouchBar",
};
// kFirst and kLast bound the lookup into kKeys, so kLast must stay kFirst plus the table's entry
// count minus one (39 entries, 1000..1038); a row added to kKeys needs kLast raised with it.
constexpr int kFirst = 1000;
constexpr int kLast = 1038;

// Formats codes for the log, e.g. {1001, 1004} gives "(1001, 1004)".
QString describe(const QList<int> &codes)
{
    QStringList parts;
    for (int c : codes) parts << QString::number(c);
    return QLatin1Char('(') + parts.join(QLatin1String(", ")) + QLatin1Char(')');
}

QString describe(const QMap<QString, int> &dict)
{
    QStringList parts;
    // QMap iterates in key order, so {Keyboard: 1001, Camera: 1003} prints as "{Camera = 1003;
    // Keyboard = 1001}".
    for (auto it = dict.cbegin(); it != dict.cend(); ++it)
        parts << QStringLiteral("%1 = %2").arg(it.key()).arg(it.value());
    return QLatin1Char('{') + parts.join(QLatin1String("; ")) + QLatin1Char('}');
}
}   // namespace

QString TableRowToTabNum::getExamKeyStringByExamID(int code)
{
    // Out-of-range codes give an empty string rather than reading past kKeys; e.g. 999 gives "",
    // 1038 gives index 38, "TouchBar".
    if (code < kFirst || code > kLast) return QString(QLatin1String(""));
    return QString::fromLatin1(kKeys[code - kFirst]);
}

void TableRowToTabNum::setTestDictionary()
{
    AppDelegate &d = AppDelegate::shared();
    const QList<int> order = d.TestOrderArray.value_or(QList<int>{});
    ZevLogSender::sharedInstance().addLog(QStringLiteral("TestOrderArray: %1").arg(describe(order)), 1);
    Redaction::consoleLog(QStringLiteral("%1 [Line %2] | testDelegate.TestOrderArray: %3")
                              .arg(QLatin1String(__func__))
                              .arg(__LINE__)
                              .arg(describe(order)));
    // Entries already in TestDictionary are kept and never cleared here; a code repeated in the
    // order writes the same key and value again.
    for (int code : order) d.TestDictionary[getExamKeyStringByExamID(code)] = code;
    // The cosmetics key is added whether or not the test order lists code 1000.
    d.TestDictionary[getExamKeyStringByExamID(1000)] = 1000;
    ZevLogSender::sharedInstance().addLog(QStringLiteral("TestDictionary: %1").arg(describe(d.TestDictionary)), 1);
    Redaction::consoleLog(QStringLiteral("%1 [Line %2] | testDelegate.TestDictionary: %3")
                              .arg(QLatin1String(__func__))
                              .arg(__LINE__)
                              .arg(describe(d.TestDictionary)));
}

QMap<QString, int> ItemCodes::reporterCodeTable()
{
    QMap<QString, int> table;
    // Starting at 1001 and skipping empty keys leaves the codes without a key out of the table.
    for (int code = 1001; code <= kLast; ++code) {
        const QString key = TableRowToTabNum::getExamKeyStringByExamID(code);
        if (!key.isEmpty()) table.insert(key, code);
    }
    // Inserted last, so it would replace any earlier entry for this key; report() treats -1 as
    // "send nothing".
    table.insert(QStringLiteral("QuarrowCosmetics"), -1);
    return table;
}

int ItemCodes::lastCode() { return kLast; }

QString ItemCodes::tabIdentifierForKey(const QString &key)
{
    if (key == QLatin1String("Microphone") || key == QLatin1String("LeftSpeaker")
        || key == QLatin1String("RightSpeaker"))
        return QStringLiteral("MicrophoneAndSpeaker");
    return key;
}
