/*
 * Gathers start-up facts into the AppDelegate shared state: tone frequencies parsed from wav file
 * names, SMC sensor keys sorted into temperature, voltage and current lists with their packed
 * integer form, the last Bluetooth controller's properties, and the registry display record
 * matching a screen. The pure helpers (tonesFromFileNames, intKey, sortSmcKeys) do the parsing,
 * and the collect steps write their results into the shared state. collectSmcKeys needs smcSensors
 * and KeyDescriptions set beforehand, or it does nothing.
 */
#include "core/app/LaunchInventory.h"
#include "core/base/AppDelegate.h"
#include "core/base/Settings.h"
#include "core/base/ZevLogSender.h"
#include "hardware/SMCSensors.h"
#include "hardware/SmcKeyDescriptions.h"
#include "platform/Platform.h"
#include "platform/Bluetooth.h"
#include "platform/Registry.h"
#include "platform/Screens.h"
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

namespace {
void log(const QString &text, unsigned level) { ZevLogSender::sharedInstance().addLog(text, level); }

// Reads ASCII digits from the start and stops at the first other character, so "440Hz" gives 440
// and "tone" gives 0; non-ASCII digits also stop it. A value past one million returns 0, which
// callers treat as no number.
int leadingInt(const QString &s)
{
    qint64 v = 0;
    for (QChar c : s) {
        if (!c.isDigit() || c.unicode() > 127) break;
        v = v * 10 + (c.unicode() - '0');
        if (v > 1000000) return 0;   // not a tone frequency
    }
    return int(v);
}

QString describe(const QVariant &v)
{
    return QString::fromUtf8(QJsonDocument::fromVariant(v).toJson(QJsonDocument::Compact));
}
}   // namespace

QList<int> LaunchInventory::tonesFromFileNames(const QStringList &wavFileNames)
{
    QList<int> tones;
    for (const QString &name : wavFileNames) {
        // Drops the last four characters (the ".wav" extension) before parsing; zero results, from
        // missing or oversized numbers, are skipped. Two files with the same frequency both stay
        // in the list.
        const int f = leadingInt(name.left(name.size() - 4));
        if (f != 0) tones << f;
    }
    std::sort(tones.begin(), tones.end());
    return tones;
}

void LaunchInventory::collectTestTones(const QString &dir)
{
    AppDelegate &d = AppDelegate::shared();
    // Files arrive name-sorted, but the tones are re-sorted numerically: "1000.wav" comes before
    // "440.wav" by name, yet 440 comes first in the result.
    const QStringList files = QDir(dir).entryList({QStringLiteral("*.wav")}, QDir::Files, QDir::Name);
    // The tone list is always replaced; the directory is recorded only when a wav file exists,
    // even if no file name yields a tone.
    d.TestTonesKey = tonesFromFileNames(files);
    if (!files.isEmpty()) d.testTonesParentDirectory = QDir(dir).absolutePath();
}

QString LaunchInventory::toneDirectory()
{
    const QString res = Settings::instance().resourceDir;
    const QString tones = QDir(res).filePath(QStringLiteral("tones"));
    return QDir(tones).exists() ? tones : res;
}

quint32 LaunchInventory::intKey(const QString &key)
{
    quint32 v = 0;
    // The first character goes to the top byte and only each character's low 8 bits count; a key
    // shorter than four characters leaves the low bytes zero, e.g. "AB" gives 0x41420000.
    for (qsizetype i = 0; i < key.size() && i < 4; ++i) v |= quint32(key[i].unicode() & 0xFF) << (8 * (3 - i));
    return v;
}

LaunchInventory::SmcKeyLists LaunchInventory::sortSmcKeys(const QStringList &keys,
                                                          const QMap<QString, QString> &readableNames)
{
    SmcKeyLists out;
    for (const QString &key : keys) {
        // Classification uses the first letter only and is case-sensitive; a lower-case or any
        // other prefix gets no list.
        QVariantList *list = key.startsWith(QLatin1Char('T'))   ? &out.temperature
                             : key.startsWith(QLatin1Char('V')) ? &out.voltage
                             : key.startsWith(QLatin1Char('I')) ? &out.current
                                                                : nullptr;
        if (!list || !readableNames.contains(key)) continue;
        // intKey is stored as qint64 so the full unsigned 32-bit value survives in the QVariant
        // without turning negative.
        list->append(QVariantMap{{QStringLiteral("key"), key},
                                 {QStringLiteral("intKey"), qint64(intKey(key))},
                                 {QStringLiteral("keyDescription"), readableNames.value(key)}});
    }
    return out;
}

void LaunchInventory::collectSmcKeys()
{
    AppDelegate &d = AppDelegate::shared();
    if (!d.smcSensors || !d.KeyDescriptions) return;
    const QStringList keys = d.smcSensors->allValues().keys();
    log(QStringLiteral("SMC Info: %1").arg(describe(d.smcSensors->allValues())), LogLevelTrace);
    const SmcKeyLists lists = sortSmcKeys(keys, d.KeyDescriptions->smcKeyHumanReadableNames);
    // These lines append rather than replace, so running this step twice lists every key twice.
    d.TemperatureKeys << lists.temperature;
    d.VoltageKeys << lists.voltage;
    d.CurrentKeys << lists.current;
}

void LaunchInventory::BluetoothInfo()
{
    log(QStringLiteral("BluetoothInfo"), LogLevelTrace);
    QList<QVariantMap> controllers;
    if (!Platform::bluetooth().controllerProperties(&controllers)) {
        // Without the controller's facts the login sends an empty address; the exam goes on.
        log(QStringLiteral("BluetoothInfo: IOBluetoothHCIController matching failed"), LogLevelError);
        return;
    }
    // A successful query with no controllers leaves BluetoothDict as it was; with several
    // controllers, the last one reported wins.
    if (!controllers.isEmpty()) AppDelegate::shared().BluetoothDict = controllers.last();
}

void LaunchInventory::getDisplayInfo()
{
    log(QStringLiteral("getDisplayInfo"), LogLevelTrace);
    AppDelegate &d = AppDelegate::shared();
    // Cleared first, so a machine with no kept display record ends with an empty dictionary.
    d.DisplayInfoDict.clear();
    Registry &reg = Platform::registry();
    for (const ScreenInfo &screen : Platform::screens().screens()) {
        bool ok = true;
        // The registry is queried again for every screen; a failed query skips only that screen.
        const QList<RegistryId> ids = reg.matching(RegistryMatch::byClass(QStringLiteral("IODisplayConnect")), &ok);
        if (!ok) {
            log(QStringLiteral("getDisplayInfo: registry matching failed"), LogLevelError);
            continue;
        }
        for (RegistryId id : ids) {
            const QVariantMap info = reg.displayInfo(id);
            const QVariant vendor = info.value(QStringLiteral("DisplayVendorID"));
            const QVariant product = info.value(QStringLiteral("DisplayProductID"));
            // Records lacking either ID cannot be compared with the screen and are passed over.
            if (!vendor.isValid() || !product.isValid()) continue;
            if (vendor.toLongLong() != qint64(screen.vendorNumber)
                || product.toLongLong() != qint64(screen.modelNumber))
                continue;
            const QVariant hdmi = info.value(QStringLiteral("IODisplayIsHDMISink"));
            // The record is kept only when IODisplayIsHDMISink is present, is not text and
            // converts to 0; a later matching screen overwrites an earlier one.
            if (hdmi.isValid() && hdmi.canConvert<int>() && hdmi.toInt() == 0 && hdmi.typeId() != QMetaType::QString)
                d.DisplayInfoDict = info;
            // The first record matching this screen ends the search for it, whether or not that
            // record was kept.
            break;
        }
    }
}
