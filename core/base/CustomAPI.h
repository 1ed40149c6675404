#pragma once
// Requests to the maker's exam service. Replies (or {"RESULT": -100} on any
// transport failure) reach the caller on the main thread with its identifier,
// and never reach a target that no longer exists.
//
// A reply counts only when its status is 2xx, its content type JSON and its
// body a JSON object holding an integer "RESULT"; an empty body, a body that
// does not parse or a reply without "RESULT" is delivered as {"RESULT": -100},
// so that no caller mistakes it for success. Every connection verifies the
// peer's certificate and host name (Tls::configuration()).
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QVariantMap>
#include <functional>

class QNetworkReply;

class CustomAPI {
public:
    using Reply = std::function<void(const QVariantMap &reply, const QVariant &identifier)>;

    static constexpr int TransportFailure = -100;
    static constexpr int FormTimeoutMs = 10000;
    static constexpr int JsonTimeoutMs = 60000;

    // Posts params form-encoded to the path of apiType below the API base.
    // Returns at once, except for type 12 (the blocking form, as
    // postToServerWithTypeSync): it returns once the request is answered or
    // has failed (failure logged); the reply, as for every type, reaches the
    // target one main-loop turn later.
    // A null target gets no reply (the request is still sent).
    static void postToServerWithType(int apiType, const QVariantMap &params, QObject *target, Reply onReply,
                                     const QVariant &identifier = QVariantMap());
    // As postToServerWithType (not type 12), for a request that must arrive:
    // answered tells whether the service answered it at all (a status below
    // 500, read or not), as against a connection that failed, dropped or
    // timed out, a transfer cut short, or a gateway's 5xx; only a request
    // that was not answered is worth sending again.
    // Returns the transfer when it left at once (called on the main thread), so
    // that the caller may give it up (NetworkAccess::giveUp): a try given up
    // is one the service did not answer.
    using DeliveryReply = std::function<void(const QVariantMap &reply, bool answered)>;
    static QPointer<QNetworkReply> postForDelivery(int apiType, const QVariantMap &params, QObject *target,
                                                   DeliveryReply onReply);
    // Posts params as JSON to the address of a general type (1: the logger).
    static void postToServerWithGeneralType(unsigned generalType, const QVariantMap &params, QObject *target,
                                            Reply onReply, const QVariant &identifier = QVariantMap());
    // Posts params as a JSON body to an absolute address.
    static void postJsonToUrl(const QString &url, const QVariantMap &params, QObject *target, Reply onReply,
                              const QVariant &identifier = QVariantMap());
    // Blocking form post (crash reports that must leave before the process dies).
    // Runs the transfer on a thread of its own, so the caller's thread handles
    // no events meanwhile; callable from any thread.
    static QVariantMap postToServerWithTypeSync(int apiType, const QVariantMap &params, int timeoutMs = 10000);

    // The form body the service reads: pairs name=value joined by "&", top-level
    // keys ascending. A dictionary expands to name[key] (keys ascending), a
    // list to name[] per element in order, a set (QSet) to its elements by
    // ascending text under the same name; nesting repeats. Numbers in decimal
    // (doubles in their shortest exact text), booleans as 1/0, a null value as
    // the bare name. Names and values are percent-encoded with only
    // letters, digits and "-._~/?" left as they are.
    static QByteArray formEncode(const QVariantMap &params);
    // "<executable>/<version> (Mac OS X <os version>)".
    static QString userAgent();

    // Asynchronous requests sent whose replies have not been handled yet.
    static int requestsInFlight();

    // Shorter time-outs for tests; 0 restores the defaults.
    static void setTimeoutsForTesting(int formMs, int jsonMs);
    static int formTimeoutMs();
    static int jsonTimeoutMs();
};
