/*
 * Turns captured tool output into plain values: sysctl text into a name-to-value map and numbers,
 * smartctl output into a SmartReport, and registry property values between JSON and QVariant. Each
 * text reader first turns CRLF into LF, walks the lines with static regular expressions and fills
 * in only what it recognises, so bad input yields empty or unset fields rather than an error. For
 * smartctl the JSON layout is tried first and the text layout only when the bytes are not a JSON
 * object. The two registry functions recurse through lists and maps, and bytes always travel as
 * {"$data": hex}.
 */
#include "platform/sim/OutputParsers.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>
#include <cmath>

namespace OutputParsers {

QMap<QString, QString> parseSysctl(const QByteArray &text)
{
    // The name needs at least one dotted part, so "kern.ostype: Darwin" gives ("kern.ostype",
    // "Darwin") and "hw.ncpu = 8" gives ("hw.ncpu", "8"), while a line whose first word has no
    // dot, such as "sysctl: unknown oid ...", never matches.
    static const QRegularExpression line(
        QStringLiteral("^([A-Za-z_][A-Za-z0-9_\\-]*(?:\\.[A-Za-z0-9_\\-]+)+)(?:: ?| = ?)(.*)$"));
    QMap<QString, QString> out;
    QString last;
    QString all = QString::fromUtf8(text);
    all.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    const QStringList lines = all.split(QLatin1Char('\n'));
    for (const QString &raw : lines) {
        const auto m = line.match(raw);
        if (m.hasMatch()) {
            last = m.captured(1);
            // insert replaces any earlier value of the same name, including continuation lines
            // gathered for it.
            out.insert(last, m.captured(2));
        } else if (!last.isEmpty() && !raw.trimmed().isEmpty()
                   && (raw.startsWith(QLatin1Char(' ')) || raw.startsWith(QLatin1Char('\t')))) {
            // The continuation keeps its leading whitespace, so a value "a" followed by the line "
            // b" becomes "a\n  b".
            out[last] += QLatin1Char('\n') + raw;
        } else {
            // Blank lines land here too, so an indented line that follows a blank line is dropped
            // rather than appended.
            last.clear();   // a foreign line ends the value above it
        }
    }
    return out;
}

std::optional<qint64> sysctlNumber(const QString &value)
{
    static const QRegularExpression timeval(QStringLiteral("^\\{\\s*sec\\s*=\\s*(-?\\d+)\\s*,"));
    // The value is trimmed first, so " 42 " gives 42; "3.5", or a number too large for qint64,
    // fails both tests and gives nullopt.
    const QString t = value.trimmed();
    bool ok = false;
    const qint64 v = t.toLongLong(&ok);
    if (ok) return v;
    const auto m = timeval.match(t);
    if (!m.hasMatch()) return std::nullopt;
    const qint64 sec = m.captured(1).toLongLong(&ok);
    if (!ok) return std::nullopt;
    return sec;
}

namespace {
// "0x1F" (any case of the prefix) gives 31 and "12" gives 12; a value that is not an int in the
// chosen base, or that overflows int, gives nullopt.
std::optional<int> parseIntText(QString t)
{
    t = t.trimmed();
    bool ok = false;
    int v = 0;
    if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) v = t.mid(2).toInt(&ok, 16);
    else v = t.toInt(&ok, 10);
    if (!ok) return std::nullopt;
    return v;
}

// Fills r from smartctl's JSON object; a key that is absent leaves its field unset, while a
// present key holding a non-number reads as 0 through QJsonValue::toInt.
void fromJson(const QJsonObject &o, SmartReport &r)
{
    r.model = o.value(QLatin1String("model_name")).toString();
    const QJsonObject dev = o.value(QLatin1String("device")).toObject();
    const QString proto = dev.value(QLatin1String("protocol")).toString();
    const QJsonObject nv = o.value(QLatin1String("nvme_smart_health_information_log")).toObject();
    // The report counts as NVMe when the protocol says so in any letter case or when the NVMe
    // health log object exists at all.
    r.nvme = proto.compare(QLatin1String("NVMe"), Qt::CaseInsensitive) == 0 || !nv.isEmpty();
    if (nv.contains(QLatin1String("critical_warning")))
        r.criticalWarning = nv.value(QLatin1String("critical_warning")).toInt();
    if (nv.contains(QLatin1String("percentage_used")))
        r.percentageUsed = nv.value(QLatin1String("percentage_used")).toInt();
    const QJsonObject temp = o.value(QLatin1String("temperature")).toObject();
    if (temp.contains(QLatin1String("current"))) r.temperatureCelsius = temp.value(QLatin1String("current")).toInt();
    // Each missing level yields an empty object, so a report without ATA self-test data leaves
    // selfTestExecutionStatus unset.
    const QJsonObject st = o.value(QLatin1String("ata_smart_data"))
                               .toObject()
                               .value(QLatin1String("self_test"))
                               .toObject()
                               .value(QLatin1String("status"))
                               .toObject();
    if (st.contains(QLatin1String("value"))) r.selfTestExecutionStatus = st.value(QLatin1String("value")).toInt();
}
}   // namespace

SmartReport parseSmartctl(const QByteArray &output)
{
    SmartReport r;
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(output, &pe);
    // A valid JSON array also falls through to the text reader, since only an object is read as
    // JSON.
    if (pe.error == QJsonParseError::NoError && doc.isObject()) {
        fromJson(doc.object(), r);
        return r;
    }
    // Splits at the first colon and trims both parts, so "Temperature:   38 Celsius" gives key
    // "Temperature" and value "38 Celsius"; lines without a colon are skipped.
    static const QRegularExpression field(QStringLiteral("^\\s*([^:]+?)\\s*:\\s*(.*?)\\s*$"));
    static const QRegularExpression paren(QStringLiteral("\\(\\s*(-?\\d+)\\s*\\)"));
    static const QRegularExpression leadingInt(QStringLiteral("^(-?\\d+)"));
    QString all = QString::fromUtf8(output);
    all.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    bool pendingSelfTest = false;
    for (const QString &line : all.split(QLatin1Char('\n'))) {
        // Runs before the field match, so the line after an unparenthesised status is searched for
        // "(n)" whatever it holds; it fills the status only if nothing set it yet, and the line is
        // still read as a field below.
        if (pendingSelfTest) {
            pendingSelfTest = false;
            const auto pm = paren.match(line);
            if (pm.hasMatch() && !r.selfTestExecutionStatus) r.selfTestExecutionStatus = pm.captured(1).toInt();
        }
        const auto m = field.match(line);
        if (!m.hasMatch()) continue;
        const QString key = m.captured(1);
        const QString value = m.captured(2);
        if (key == QLatin1String("Device Model") || key == QLatin1String("Model Number")) {
            r.model = value;
            // Of the two model labels only "Model Number" marks the drive as NVMe.
            if (key == QLatin1String("Model Number")) r.nvme = true;
        } else if (key.startsWith(QLatin1String("NVMe Version")) || key == QLatin1String("PCI Vendor/Subsystem ID")) {
            r.nvme = true;
        } else if (key == QLatin1String("Critical Warning")) {
            r.nvme = true;
            r.criticalWarning = parseIntText(value);
        } else if (key == QLatin1String("Percentage Used")) {
            // "3%" becomes "3" and gives 3.
            r.percentageUsed = parseIntText(QString(value).remove(QLatin1Char('%')));
        } else if (key == QLatin1String("Temperature") || key == QLatin1String("Current Temperature")) {
            const auto lm = leadingInt.match(value);
            // Takes the leading integer of "38 Celsius"; a later temperature line overwrites an
            // earlier one.
            if (lm.hasMatch()) r.temperatureCelsius = lm.captured(1).toInt();
        } else if (key == QLatin1String("Self-test execution status")) {
            const auto pm = paren.match(value);
            if (pm.hasMatch()) r.selfTestExecutionStatus = pm.captured(1).toInt();
            else pendingSelfTest = true;   // value on the next line in some layouts
        }
    }
    return r;
}

QVariant registryValueFromJson(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool: return value.toBool();
    case QJsonValue::Double: {
        const double d = value.toDouble();
        // Integral values below 9.0e15 in magnitude, inside the 2^53 range where doubles hold
        // every integer, become qlonglong: 42.0 gives 42, while 1.5 and 1e16 stay double.
        if (std::floor(d) == d && std::fabs(d) < 9.0e15) return qlonglong(d);
        return d;
    }
    case QJsonValue::String: return value.toString();
    case QJsonValue::Array: {
        QVariantList list;
        for (const QJsonValue &v : value.toArray()) list.append(registryValueFromJson(v));
        return list;
    }
    case QJsonValue::Object: {
        const QJsonObject o = value.toObject();
        // Only a one-key object is decoded as bytes; {"$data": "0a0b"} gives the two bytes 0x0a
        // 0x0b, and an object with $data plus other keys becomes a map.
        if (o.size() == 1 && o.contains(QLatin1String("$data")))
            return QByteArray::fromHex(o.value(QLatin1String("$data")).toString().toLatin1());
        if (o.size() == 1 && o.contains(QLatin1String("$string-data")))
            return o.value(QLatin1String("$string-data")).toString().toUtf8();
        QVariantMap map;
        for (auto it = o.begin(); it != o.end(); ++it) map.insert(it.key(), registryValueFromJson(it.value()));
        return map;
    }
    // Null and undefined JSON values give an invalid QVariant.
    default: return {};
    }
}

QJsonValue registryValueToJson(const QVariant &value)
{
    switch (value.typeId()) {
    // Bytes always go out as $data hex, so a value read from {"$string-data": ...} comes back as
    // {"$data": ...}.
    case QMetaType::QByteArray: {
        QJsonObject o;
        o.insert(QStringLiteral("$data"), QString::fromLatin1(value.toByteArray().toHex()));
        return o;
    }
    case QMetaType::QVariantList: {
        QJsonArray a;
        for (const QVariant &v : value.toList()) a.append(registryValueToJson(v));
        return a;
    }
    case QMetaType::QVariantMap: {
        QJsonObject o;
        const QVariantMap m = value.toMap();
        for (auto it = m.begin(); it != m.end(); ++it) o.insert(it.key(), registryValueToJson(it.value()));
        return o;
    }
    // Scalars and every other type are left to QJsonValue::fromVariant.
    default: return QJsonValue::fromVariant(value);
    }
}

}   // namespace OutputParsers
