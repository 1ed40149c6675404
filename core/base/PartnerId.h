#pragma once
// An id a partner gave: a text, or a number kept as the exact text it was
// written with. A JSON reader turns a whole number beyond 2^53 into the
// nearest double, and the partner must get back the very id it gave.
#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

class PartnerId {
public:
    PartnerId() = default;
    // A text or a number as read; numberText, when given for a number, is
    // its JSON text as the partner wrote it.
    explicit PartnerId(const QJsonValue &value, const QByteArray &numberText = {});
    // The member key of a reply: its value in object, a number with its text
    // taken from body (the same reply undecoded).
    static PartnerId member(const QJsonObject &object, const QByteArray &body, const QString &key);

    // A text that is not empty, or a number.
    bool isValid() const;
    bool isNumber() const { return m_value.isDouble(); }
    const QJsonValue &value() const { return m_value; }
    // The id as a JSON value's text: a text quoted, a number as it came.
    QByteArray toJson() const;
    // The text, or the number's digits.
    QString toString() const;

    bool operator==(const PartnerId &other) const
    {
        return m_value == other.m_value && m_numberText == other.m_numberText;
    }

private:
    QJsonValue m_value{QJsonValue::Undefined};
    QByteArray m_numberText;   // empty for a text, or a number made here
};

namespace JsonText {
// The undecoded text of the top-level member key of a JSON object text (the
// last one when the key repeats); none when text is no object or lacks it.
std::optional<QByteArray> memberText(const QByteArray &text, const QString &key);
// A value as compact JSON text.
QByteArray valueText(const QJsonValue &value);
}   // namespace JsonText
