#pragma once
// The rows of the voltage and current tables: one per sensor key of the
// shared lists, with the value the SMC reader gave. A key that gives no value
// is shown as missing, never as the text of an empty record.
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <optional>

struct SensorValueRow {
    QString name;
    std::optional<QString> value;   // nothing: the key gave no value
};

namespace VoltageCurrentRows {
// A decoded number as its plain text, raw bytes in hexadecimal, nothing for
// an invalid value.
std::optional<QString> valueText(const QVariant &v);
// One table's rows from a key list ({"intKey", "keyDescription"}) and a reader.
QList<SensorValueRow> rows(const QVariantList &keys, const std::function<QVariant(quint32)> &read);
}   // namespace VoltageCurrentRows
