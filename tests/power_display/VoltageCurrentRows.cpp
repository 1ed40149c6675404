/*
 * Turns SMC readings into table text. valueText chooses a display form for each QVariant type, and
 * rows pairs each key description with that text.
 */
#include "tests/power_display/VoltageCurrentRows.h"
#include <QVariantMap>

namespace VoltageCurrentRows {

std::optional<QString> valueText(const QVariant &v)
{
    if (!v.isValid() || v.isNull()) return std::nullopt;
    // Raw bytes show as spaced hex in angle brackets, so the bytes 0x01 and 0x2C give "<01 2c>".
    // Empty bytes count as missing.
    if (v.typeId() == QMetaType::QByteArray) {
        const QByteArray b = v.toByteArray();
        if (b.isEmpty()) return std::nullopt;
        return QStringLiteral("<%1>").arg(QString::fromLatin1(b.toHex(' ')));
    }
    // A bool shows as 1 or 0 rather than "true" or "false".
    if (v.typeId() == QMetaType::Bool) return QString::number(v.toBool() ? 1 : 0);
    const QString s = v.toString();
    if (s.isEmpty()) return std::nullopt;
    return s;
}

QList<SensorValueRow> rows(const QVariantList &keys, const std::function<QVariant(quint32)> &read)
{
    QList<SensorValueRow> out;
    for (const QVariant &k : keys) {
        const QVariantMap m = k.toMap();
        // The key is read as a 64-bit integer and cut to 32 bits for the reader.
        const quint32 code = quint32(m.value(QStringLiteral("intKey")).toLongLong());
        out.append({m.value(QStringLiteral("keyDescription")).toString(), valueText(read(code))});
    }
    return out;
}

}   // namespace VoltageCurrentRows
