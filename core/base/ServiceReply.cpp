/*
 * Reads a service reply in one place: resultOf accepts a QVariant only when it holds a whole
 * number within int's range, result applies that to the "RESULT" key, and succeeded compares that
 * code with 0. fromBody checks the content type, a non-blank body, a JSON object and an integer
 * RESULT in that order, so any map it returns has a usable code.
 */
#include "core/base/ServiceReply.h"
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <limits>

std::optional<int> ServiceReply::resultOf(const QVariant &value)
{
    // Chosen by stored type, not by conversion: a QString "0" or a boolean falls to default and
    // gives nothing.
    switch (value.typeId()) {
    case QMetaType::Int: return value.toInt();
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double: {
        // Range first: converting a number beyond int's range is undefined.
        const double d = value.toDouble();
        // For example 3.0 gives 3, 2.5 fails the trunc test, and 3e9 is above int's maximum; NaN
        // and infinities fail isfinite.
        if (!std::isfinite(d) || d != std::trunc(d) || d < double(std::numeric_limits<int>::min())
            || d > double(std::numeric_limits<int>::max()))
            return std::nullopt;
        return int(d);
    }
    default: return std::nullopt;
    }
}

std::optional<int> ServiceReply::result(const QVariantMap &reply)
{
    return resultOf(reply.value(QStringLiteral("RESULT")));
}

bool ServiceReply::succeeded(const QVariantMap &reply) { return result(reply) == 0; }

std::optional<QVariantMap> ServiceReply::fromBody(const QByteArray &contentType, const QByteArray &body, QString *why)
{
    // Parameters after ";" are dropped and case ignored, so "Application/JSON; charset=utf-8"
    // reads as "application/json".
    const QString type = QString::fromLatin1(contentType).section(QLatin1Char(';'), 0, 0).trimmed().toLower();
    if (type != QLatin1String("application/json") && type != QLatin1String("text/json")
        && type != QLatin1String("text/javascript")) {
        *why = QStringLiteral("unacceptable content type \"%1\"").arg(type.left(64));
        return std::nullopt;
    }
    if (body.trimmed().isEmpty()) {
        *why = QStringLiteral("empty reply body");
        return std::nullopt;
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        *why = error.error != QJsonParseError::NoError
                   ? QStringLiteral("reply is not JSON: %1").arg(error.errorString())
                   : QStringLiteral("reply is not a JSON object");
        return std::nullopt;
    }
    QVariantMap map = doc.object().toVariantMap();
    // A well-formed object is still refused when RESULT is missing or not an integer number.
    if (!result(map)) {
        *why = QStringLiteral("reply without an integer RESULT");
        return std::nullopt;
    }
    return map;
}
