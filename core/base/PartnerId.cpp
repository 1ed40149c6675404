/*
 * Keeps a partner's id exactly as the partner's JSON wrote it. PartnerId holds the parsed
 * QJsonValue and, for a number, the number's original text, cut from the raw body by JsonText. The
 * id can then be written back or shown without the digits changed by a round trip through double.
 * member is the entry point: it reads the value from the parsed object and, only for numbers,
 * scans the body for that member's text.
 */
#include "core/base/PartnerId.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace JsonText {
namespace {
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

void skipBlanks(const QByteArray &t, qsizetype &i)
{
    while (i < t.size() && isBlank(t[i])) ++i;
}

// Past the string that starts at i (a quote); false when it never ends.
bool skipString(const QByteArray &t, qsizetype &i)
{
    for (++i; i < t.size(); ++i) {
        // A backslash skips the next byte, so an escaped quote does not end the string.
        if (t[i] == '\\') ++i;
        else if (t[i] == '"') {
            ++i;
            return true;
        }
    }
    return false;
}

// Past the value that starts at i.
bool skipValue(const QByteArray &t, qsizetype &i)
{
    if (i >= t.size()) return false;
    if (t[i] == '"') return skipString(t, i);
    if (t[i] == '{' || t[i] == '[') {
        // Brackets of both kinds share one depth count, and strings are skipped so brackets inside
        // them do not count. In {"a":[1]} the depth goes 1, 2, 1, 0 and the scan stops after the
        // final brace.
        int depth = 0;
        while (i < t.size()) {
            const char c = t[i];
            if (c == '"') {
                if (!skipString(t, i)) return false;
                continue;
            }
            if (c == '{' || c == '[') ++depth;
            else if (c == '}' || c == ']') --depth;
            ++i;
            if (depth == 0) return true;
        }
        return false;
    }
    // A bare value (number, true, null) runs up to a blank, comma or closing bracket; an empty run
    // fails.
    const qsizetype start = i;
    while (i < t.size() && !isBlank(t[i]) && t[i] != ',' && t[i] != '}' && t[i] != ']') ++i;
    return i > start;
}

QString decodedKey(const QByteArray &quoted)
{
    // A key without escapes is taken as the UTF-8 bytes between its quotes. Otherwise
    // QJsonDocument decodes it inside a one-element array, and "" is returned if that fails.
    if (!quoted.contains('\\')) return QString::fromUtf8(quoted.mid(1, quoted.size() - 2));
    const QJsonDocument doc = QJsonDocument::fromJson("[" + quoted + "]");
    return doc.isArray() ? doc.array().at(0).toString() : QString();
}
}   // namespace

std::optional<QByteArray> memberText(const QByteArray &t, const QString &key)
{
    std::optional<QByteArray> found;
    qsizetype i = 0;
    skipBlanks(t, i);
    if (i >= t.size() || t[i] != '{') return std::nullopt;
    ++i;
    for (;;) {
        skipBlanks(t, i);
        // A duplicate key is kept from its last occurrence, since found is overwritten on each
        // match.
        if (i >= t.size() || t[i] == '}') return found;
        if (t[i] != '"') return std::nullopt;
        const qsizetype keyStart = i;
        if (!skipString(t, i)) return std::nullopt;
        const QByteArray quoted = t.mid(keyStart, i - keyStart);
        skipBlanks(t, i);
        if (i >= t.size() || t[i] != ':') return std::nullopt;
        ++i;
        skipBlanks(t, i);
        const qsizetype valueStart = i;
        if (!skipValue(t, i)) return std::nullopt;
        if (decodedKey(quoted) == key) found = t.mid(valueStart, i - valueStart);
        skipBlanks(t, i);
        // The comma is optional, so members written without commas are still read.
        if (i < t.size() && t[i] == ',') ++i;
    }
}

QByteArray valueText(const QJsonValue &value)
{
    // The value is written inside a one-element array and the brackets are stripped, e.g. "abc"
    // gives "abc" with its quotes.
    const QByteArray list = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return list.mid(1, list.size() - 2);
}
}   // namespace JsonText

PartnerId::PartnerId(const QJsonValue &value, const QByteArray &numberText) : m_value(value)
{
    // Only a plain JSON number's text is kept, and only for a number.
    static const QRegularExpression number(QStringLiteral("^-?(0|[1-9][0-9]*)(\\.[0-9]+)?([eE][+-]?[0-9]+)?$"));
    // "12345678901234567890" is kept, but "007" or "+5" fail the pattern and are not kept.
    if (value.isDouble() && number.match(QString::fromLatin1(numberText)).hasMatch()) m_numberText = numberText;
}

PartnerId PartnerId::member(const QJsonObject &object, const QByteArray &body, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isDouble()) return PartnerId(value);
    // A key not found in the body gives empty text, which the constructor rejects, so the parsed
    // value is used.
    return PartnerId(value, JsonText::memberText(body, key).value_or(QByteArray()));
}

// An empty string is invalid; any number, 0 included, is valid.
bool PartnerId::isValid() const { return (m_value.isString() && !m_value.toString().isEmpty()) || m_value.isDouble(); }

QByteArray PartnerId::toJson() const
{
    // Kept text is returned verbatim; without it, the value's compact JSON text is returned.
    if (isNumber() && !m_numberText.isEmpty()) return m_numberText;
    return JsonText::valueText(m_value);
}

QString PartnerId::toString() const
{
    if (m_value.isString()) return m_value.toString();
    // A number's text is its JSON form, so kept digits appear unchanged.
    if (isNumber()) return QString::fromLatin1(toJson());
    return {};
}
