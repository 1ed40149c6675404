#pragma once
// Requests to the maker's exam service. Replies (or {"RESULT": -100} on any
// transport failure) reach the caller on the main thread with its identifier,
// and never reach a target that no longer exists.
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QVariantMap>
#include <functional>

class CustomAPI {
public:
    using Reply = std::function<void(const QVariantMap &reply, const QVariant &identifier)>;

    // Posts params form-encoded to the path of apiType below the API base.
    static void postToServerWithType(int apiType, const QVariantMap &params, QObject *target,
                                     Reply onReply, const QVariant &identifier = QVariantMap());
    // Posts params as a JSON body to an absolute address.
    static void postJsonToUrl(const QString &url, const QVariantMap &params, QObject *target,
                              Reply onReply, const QVariant &identifier = QVariantMap());
    // Blocking form post (crash reports that must leave before the process dies).
    static QVariantMap postToServerWithTypeSync(int apiType, const QVariantMap &params, int timeoutMs = 10000);
};
