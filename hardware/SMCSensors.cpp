/*
 * Catalogues this machine's SMC keys and reads their values by group. The constructor fills the
 * pattern table, then buildKeyCache walks the SMC's key list once. It describes each key that
 * matches a pattern and sorts keys into known temperatures, unknown temperatures and per-fan
 * lists. The readers ask the SMC again on every call, so values are current while the catalogue
 * stays as built. Without an SMC every reader returns an empty map.
 */
#include "hardware/SMCSensors.h"

namespace {
// A '?' stands for one hex digit, which c4StringMatchesPattern returns as the index. The pairs go
// into a QMap, so they are tried in sorted key order, not in the order listed.
const std::pair<const char *, const char *> kPatterns[] = {
    {"TA?P", "Ambient"},
    {"TA?V", "Ambient"},
    {"Ta?P", "Ambient"},
    {"TB?T", "Bottom Sensor"},
    {"TC?C", "CPU Core"},
    {"TC?D", "CPU Die"},
    {"TC?H", "CPU Heatsink"},
    {"TC?P", "CPU Proximity"},
    {"TCGC", "iGPU"},
    {"TG?D", "GPU Die"},
    {"TG?H", "GPU Heatsink"},
    {"TG?P", "GPU Proximity"},
    {"TH?F", "SSD"},
    {"TH?P", "HD Proximity"},
    {"Th?H", "Heatsink"},
    {"TI?P", "Thunderbolt"},
    {"TL?P", "LCD Proximity"},
    {"TM?P", "Memory Proximity"},
    {"TM?S", "Memory"},
    {"Tm?P", "Misc. local"},
    {"TMA?", "DIMM A"},
    {"TMB?", "DIMM B"},
    {"TN?D", "Northbridge Die"},
    {"TN?H", "Northbridge Heatsink"},
    {"TN?P", "Northbridge Proximity"},
    {"TO?P", "Optical Drive"},
    {"Tp?C", "Power Supply"},
    {"Tp?P", "Power Supply"},
    {"Ts?P", "Palm Rest"},
    {"TS?C", "Expansion Slot"},
    {"TTTD", "T2 Die"},
    {"TW?P", "Airport"},
    {"ALV0", "Ambient Light Left"},
    {"ALV1", "Ambient Light Right"},
    {"MSLD", "Clamshell"},
    {"MO_X", "Motion-X"},
    {"MO_Y", "Motion-Y"},
    {"MO_Z", "Motion-Z"},
    {"MOCN", "Motion"},
    {"dBA?", "Noise near Fan"},
    {"dBAH", "Noise near HD"},
    {"dBAT", "Total Noise"},
    {"F?Ac", "Fan Speed"},
    {"F?Mn", "Fan Minimum Speed"},
    {"F?Mx", "Fan Maximum Speed"},
    {"F?Sf", "Fan Safe Speed"},
    {"F?Mt", "Fan Maximum Target"},
    {"F?Tg", "Fan Target Speed"},
    {"FS! ", "Fan Forced Speed"},
};

int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}   // namespace

// The cache is built once, from the table as it stands here; a table set later through
// setSKnownDescriptions does not rebuild it.
SMCSensors::SMCSensors() : smc_(SMCInterface::create())
{
    for (const auto &[p, d] : kPatterns) m_knownDescriptions.insert(QString::fromLatin1(p), QString::fromLatin1(d));
    buildKeyCache();
}

// Gives -1 for a length other than 4, a differing fixed character, or a non-hex character under
// '?'. An exact match without '?' gives 256. Otherwise it gives the value under the last '?':
// "TC1C" against "TC?C" gives 1, while "TCGC" against "TC?C" gives -1.
int SMCSensors::c4StringMatchesPattern(const QByteArray &k, const QByteArray &p)
{
    if (k.size() != 4 || p.size() != 4) return -1;
    int result = 256;
    for (int i = 0; i < 4; ++i) {
        if (p[i] == '?') {
            const int v = hexValue(k[i]);
            if (v < 0) return -1;
            result = v;
        } else if (k[i] != p[i]) {
            return -1;
        }
    }
    return result;
}

QString SMCSensors::dictKeyFromInt(quint32 code)
{
    const char s[4] = {char(code >> 24), char(code >> 16), char(code >> 8), char(code)};
    return QString::fromLatin1(s, 4);
}

// Packs at most four Latin-1 bytes, high byte first, as the inverse of dictKeyFromInt: "TC0P"
// becomes 0x54433050, and "AB" becomes 0x4142.
quint32 SMCSensors::keyFromString(const QString &key)
{
    const QByteArray l = key.toLatin1();
    quint32 code = 0;
    for (int i = 0; i < std::min<qsizetype>(4, l.size()); ++i) code = code * 256 + quint8(l[i]);
    return code;
}

void SMCSensors::buildKeyCache()
{
    QSet<QString> all;
    QStringList order;   // keep the SMC's order so that results do not depend on hashing
    const int count = smc_ ? smc_->keyCount() : 0;
    for (int i = 0; i < count; ++i) {
        const quint32 code = smc_->keyAtIndex(i);
        if (code == 0) continue;   // a failed index names no key
        const QString k = dictKeyFromInt(code);
        if (!all.contains(k)) {
            all.insert(k);
            order.append(k);
        }
    }

    // The first pattern in sorted order that matches wins. Unmatched keys that start with 'T'
    // become unknown temperatures; other unmatched keys get no description but can still join a
    // fan group.
    for (const QString &k : order) {
        const QByteArray kb = k.toLatin1();
        const QChar first = k[0];
        const bool fan = first == QLatin1Char('F') && kb.size() > 1 && kb[1] >= '0' && kb[1] <= '9';
        QString description;
        int r = -1;
        for (auto it = m_knownDescriptions.cbegin(); it != m_knownDescriptions.cend(); ++it) {
            r = c4StringMatchesPattern(kb, it.key().toLatin1());
            if (r >= 0) {
                description = it.value();
                break;
            }
        }
        if (r < 0) {
            if (first == QLatin1Char('T')) {
                unknownTemperatureKeys_.insert(k);
                continue;
            }
        } else {
            // Fan keys and exact matches keep the plain text. A nonzero index is always appended.
            // Index 0 is appended only when the key with every '0' turned to '1' also exists:
            // "TC0D" alone stays "CPU Die", but alongside "TC1D" it becomes "CPU Die #0".
            if (!fan && r != 256) {
                QString ones = k;
                ones.replace(QLatin1Char('0'), QLatin1Char('1'));
                if (r != 0 || (k.contains(QLatin1Char('0')) && all.contains(ones)))
                    description = QStringLiteral("%1 #%2").arg(description).arg(r);
            }
            keyDescriptions_.insert(k, description);
            if (first == QLatin1Char('T')) {
                knownTemperatureKeys_.insert(k);
                continue;
            }
        }
        // Fan keys are grouped by the digit after 'F', so "F0Ac" and "F0Mx" share group "0". "FS!
        // " is not a fan key, because its second character is not a digit.
        if (fan) fanDescriptions_[k.mid(1, 1)].append(k);
    }
}

QVariantMap SMCSensors::allValues() const
{
    QVariantMap out;
    const int count = smc_ ? smc_->keyCount() : 0;
    for (int i = 0; i < count; ++i) {
        const quint32 code = smc_->keyAtIndex(i);
        if (code == 0) continue;
        const QVariant v = smc_->readValue(code);
        if (v.isValid()) out.insert(dictKeyFromInt(code), v);
    }
    return out;
}

QString SMCSensors::humanReadableNameForKey(const QString &key) const { return keyDescriptions_.value(key, key); }

// A key whose read reports an error keeps any earlier entry and makes the result false. A
// successful read that decodes to nothing removes the key. Without an SMC every key fails.
bool SMCSensors::readSMCValues(const QStringList &keys, QVariantMap &dictionary) const
{
    bool ok = true;
    for (const QString &t : keys) {
        SmcReturn error = SmcReturnSuccess;
        const QVariant v = smc_ ? smc_->readValue(keyFromString(t), &error) : QVariant();
        if (!smc_) error = SmcReturnNotFound;
        if (error != SmcReturnSuccess) {
            ok = false;
            continue;
        }
        if (v.isValid()) dictionary.insert(t, v);
        else dictionary.remove(t);
    }
    return ok;
}

// The sets have no fixed order, but the result is a sorted map, so the output does not depend on
// it; keys that fail to read are just absent.
QVariantMap SMCSensors::temperatureValuesExtended(bool extended) const
{
    QVariantMap out;
    readSMCValues(QStringList(knownTemperatureKeys_.begin(), knownTemperatureKeys_.end()), out);
    if (extended) readSMCValues(QStringList(unknownTemperatureKeys_.begin(), unknownTemperatureKeys_.end()), out);
    return out;
}

// When "FS! " decodes to a number, its low eight bits mark forced fans: 0x05 marks fans 0 and 2.
// Raw bytes or a missing key count as none forced, and groups 8 and 9 always report false.
QVariantMap SMCSensors::fanValues() const
{
    const QVariant maskValue = smc_ ? smc_->readValue(keyFromString(QStringLiteral("FS! "))) : QVariant();
    const quint32 mask = maskValue.isValid() && maskValue.typeId() != QMetaType::QByteArray ? maskValue.toUInt() : 0;
    QVariantMap out;
    for (auto it = fanDescriptions_.cbegin(); it != fanDescriptions_.cend(); ++it) {
        const int d = it.key().toInt();
        QVariantMap f;
        readSMCValues(it.value(), f);
        f.insert(QStringLiteral("Forced"), d < 8 && ((mask & 0xFF) >> d) & 1);
        out.insert(QStringLiteral("Fan #%1").arg(d), f);
    }
    return out;
}

QVariantMap SMCSensors::sensorValues() const
{
    QVariantMap out;
    for (const char *k : {"ALV0", "ALV1", "MSLD", "MO_X", "MO_Y", "MO_Z", "MOCN"}) {
        const QVariant v = smc_ ? smc_->readValue(keyFromString(QString::fromLatin1(k))) : QVariant();
        if (v.isValid()) out.insert(QString::fromLatin1(k), v);
    }
    return out;
}
