#pragma once
// The one reading of a service reply: the body check every request shares and
// the "RESULT" code, an integer JSON number. A RESULT given as text ("0"), a
// boolean or a fraction is no code at all, so no caller can take it for success.
#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <optional>

namespace ServiceReply {
// "RESULT" as an integer, or nothing when it is missing or not an integer number.
std::optional<int> result(const QVariantMap &reply);
std::optional<int> resultOf(const QVariant &value);
// True only for an integer RESULT of 0.
bool succeeded(const QVariantMap &reply);

// The reply map of a 2xx body, or nothing with the reason in why: the content
// type must be JSON, the body a JSON object with an integer "RESULT".
std::optional<QVariantMap> fromBody(const QByteArray &contentType, const QByteArray &body, QString *why);
}
