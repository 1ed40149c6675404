/*
 * Posts requests to the service and hands each reply, as a map, back to a caller's object on the
 * main thread. Asynchronous requests go through sendAsync. It builds the request, sends it on the
 * shared manager (moving to the main thread when called elsewhere), turns the finished reply into
 * a map with interpret and queues delivery only while the target exists; g_inFlight counts each
 * one until then. postToServerWithTypeSync instead runs one request on a worker thread with its
 * own manager and event loop and blocks until it ends. Form bodies come from formEncode, which
 * flattens nested maps, lists and sets into name=value pairs; JSON bodies come from jsonBody.
 */
#include "core/base/CustomAPI.h"
#include "core/base/NetworkAccess.h"
#include "core/base/ServiceReply.h"
#include "core/base/Settings.h"
#include "core/base/Tls.h"
#include "core/base/ZevLogSender.h"
#include "core/base/ZevServerUtil.h"
#include <atomic>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSysInfo>
#include <QThread>
#include <QUrl>
#include <QSequentialIterable>
#include <algorithm>
#include <atomic>
#include <charconv>
#include <memory>

namespace {

// Atomic, because postToServerWithTypeSync may read them on any thread. setTimeoutsForTesting
// replaces them, and a value of 0 or less restores the default.
std::atomic<int> g_formTimeoutMs{CustomAPI::FormTimeoutMs};
std::atomic<int> g_jsonTimeoutMs{CustomAPI::JsonTimeoutMs};

// Every failure yields only RESULT with TransportFailure; the reason goes to the log, never to the
// caller.
QVariantMap failureReply() { return QVariantMap{{QStringLiteral("RESULT"), CustomAPI::TransportFailure}}; }

// Up to six languages, weighted down by 0.1 each. E.g. ["en-US", "fr"] gives "en-US;q=1,
// fr;q=0.9".
QString acceptLanguage()
{
    QStringList parts;
    const QStringList langs = QLocale().uiLanguages();
    for (int i = 0; i < langs.size() && i < 6; ++i) {
        const double q = 1.0 - 0.1 * i;
        parts << QStringLiteral("%1;q=%2").arg(langs[i]).arg(q, 0, 'g', 1);
    }
    return parts.join(QLatin1String(", "));
}

QNetworkRequest buildRequest(const QString &address, const QByteArray &contentType)
{
    QNetworkRequest request{QUrl(address)};
    request.setSslConfiguration(Tls::configuration());
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("Accept-Language", acceptLanguage().toUtf8());
    request.setRawHeader("User-Agent", CustomAPI::userAgent().toUtf8());
    // Redirects would carry the body elsewhere; the service never redirects.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    return request;
}

// The reply as the caller sees it, or the failure reply with the reason.
QVariantMap interpret(QNetworkReply *reply, QString *why)
{
    // Checked in order: transport error, then a 2xx status (e.g. 404 gives "HTTP status 404"),
    // then the body, where ServiceReply::fromBody sets the reason when parsing fails.
    if (const QString error = NetworkAccess::transferError(reply); !error.isEmpty()) {
        *why = error;
        return failureReply();
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status < 200 || status > 299) {
        *why = QStringLiteral("HTTP status %1").arg(status);
        return failureReply();
    }
    const auto map = ServiceReply::fromBody(reply->rawHeader("Content-Type"), reply->readAll(), why);
    return map ? *map : failureReply();
}

void deliver(const QPointer<QObject> &target, bool hadTarget, const CustomAPI::Reply &onReply, const QVariantMap &reply,
             const QVariant &identifier)
{
    // hadTarget is kept apart from the guard: a null guard cannot tell "no target given" from
    // "target destroyed". Either way nothing is delivered.
    if (!hadTarget || !onReply) return;
    // One main-loop turn later, and only while the target still exists.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [target, onReply, reply, identifier] {
            if (target) onReply(reply, identifier);
        },
        Qt::QueuedConnection);
}

bool onMainThread()
{
    // False when no application exists yet.
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

// Sends one request on the main thread with a client of its own.
std::atomic<int> g_inFlight{0};

// Whether the service itself answered: a whole reply with a status below 500
// (a gateway's 5xx says the service is away).
bool answeredByService(QNetworkReply *reply)
{
    // E.g. 404 counts as answered, while 502 or a transfer error does not.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return NetworkAccess::transferError(reply).isEmpty() && status >= 200 && status < 500;
}

// The reply when sent at once (on the main thread), else null.
QNetworkReply *sendAsync(const QString &address, const QByteArray &body, const QByteArray &contentType, int timeoutMs,
                         qint64 maxReplyBytes, const QString &logName, QObject *target, const CustomAPI::Reply &onReply,
                         const QVariant &identifier, const CustomAPI::DeliveryReply &onDelivery = {})
{
    // Incremented at once, so the count also covers the hop to the main thread. requestsInFlight
    // reads this counter.
    ++g_inFlight;
    QPointer<QObject> guard(target);
    const bool hadTarget = target != nullptr;
    // Captures by value, so it can be queued and run after the caller's arguments are gone.
    auto send = [=]() -> QNetworkReply * {
        // One manager for every request, so connections and TLS sessions are reused.
        QNetworkReply *reply = NetworkAccess::send(NetworkAccess::service(), buildRequest(address, contentType), "POST",
                                                   body, timeoutMs, maxReplyBytes);
        // The reply is the context object, so this handler goes away with the reply.
        QObject::connect(reply, &QNetworkReply::finished, reply, [=] {
            QString why;
            const QVariantMap result = interpret(reply, &why);
            if (!why.isEmpty() && !logName.isEmpty())
                ZevLogSender::sharedInstance().addLog(
                    QStringLiteral("postToServerWithType %1 failureBlock error: %2").arg(logName, why), LogLevelError);
            // Read before deleteLater, which frees the reply only at a later event-loop turn.
            const bool answered = answeredByService(reply);
            reply->deleteLater();
            // Two queued deliveries, in this order: onReply first, then onDelivery with the
            // answered flag. Both require a target.
            deliver(guard, hadTarget, onReply, result, identifier);
            if (onDelivery && hadTarget)
                deliver(
                    guard, hadTarget,
                    [onDelivery, answered](const QVariantMap &r, const QVariant &) { onDelivery(r, answered); }, result,
                    identifier);
            // Counted until the reply has been handled (which may send the next request).
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [] { --g_inFlight; }, Qt::QueuedConnection);
        });
        return reply;
    };
    // Only a call on the main thread returns the reply; elsewhere the send is queued and null is
    // returned, so postForDelivery's pointer is then null too.
    if (onMainThread()) return send();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [send] { send(); }, Qt::QueuedConnection);
    return nullptr;
}

QByteArray jsonBody(const QVariantMap &params)
{
    return QJsonDocument::fromVariant(params).toJson(QJsonDocument::Compact);
}

// JSON values as the plain variants the form rules know.
QVariant plain(const QVariant &value)
{
    // Turns JSON wrappers into maps, lists and scalars, so appendPairs finds nested values through
    // the cases below.
    switch (value.typeId()) {
    case QMetaType::QJsonValue: return value.toJsonValue().toVariant();
    case QMetaType::QJsonObject: return value.toJsonObject().toVariantMap();
    case QMetaType::QJsonArray: return value.toJsonArray().toVariantList();
    case QMetaType::QJsonDocument: return value.toJsonDocument().toVariant();
    default: return value;
    }
}

// The shortest decimal text that reads back as the same double.
QString numberText(double d) { return QString::number(d, 'g', QLocale::FloatingPointShortest); }

QString scalarText(const QVariant &value)
{
    switch (value.typeId()) {
    // E.g. true goes out as "1".
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Double: return numberText(value.toDouble());
    case QMetaType::Float: {
        // Shortest for the float itself, so 0.6f goes out as "0.6".
        char buf[64];
        // to_chars gives the shortest text for the float itself, "0.6" for 0.6f, which is then
        // read as a double. A direct float-to-double conversion would print 0.6000000238418579.
        const auto r = std::to_chars(buf, buf + sizeof buf, value.toFloat());
        return numberText(QByteArray(buf, int(r.ptr - buf)).toDouble());
    }
    case QMetaType::QByteArray: return QString::fromUtf8(value.toByteArray());
    default: return value.toString();
    }
}

bool isSet(const QVariant &value)
{
    // A set is recognised by its type name and by whether it can be iterated, since QSet has no
    // fixed type id here.
    return QByteArray(value.metaType().name()).startsWith("QSet<") && value.canConvert<QSequentialIterable>();
}

QByteArray percentEncoded(const QString &text)
{
    // Outside the query set, ":#[]@" and "!$&'()*+,;=" are escaped; "/" and "?" stay.
    return QUrl::toPercentEncoding(text, "/?");
}

// One value under its name: dictionaries as name[key] by ascending key,
// lists as name[] in order, sets by ascending element text under the same
// name, scalars as name=value and a null as the bare name.
void appendPairs(QList<QByteArray> &pairs, const QString &name, const QVariant &raw)
{
    const QVariant value = plain(raw);
    // E.g. {"flag": null} gives the pair "flag" with no "=".
    if (value.isNull()) {
        pairs << percentEncoded(name);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::QVariantMap: {
        // E.g. {"a": {"y": 2, "x": 1}} gives "a%5Bx%5D=1" and then "a%5By%5D=2"; the brackets are
        // escaped because only "/" and "?" are kept.
        const QVariantMap map = value.toMap();   // keys ascending
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            appendPairs(pairs, name + QLatin1Char('[') + it.key() + QLatin1Char(']'), it.value());
        return;
    }
    case QMetaType::QVariantHash: {
        const QVariantHash hash = value.toHash();
        QStringList keys = hash.keys();
        // Hash keys are sorted so the pair order is the same on every run, matching maps.
        std::sort(keys.begin(), keys.end());
        for (const QString &key : keys)
            appendPairs(pairs, name + QLatin1Char('[') + key + QLatin1Char(']'), hash.value(key));
        return;
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
        // E.g. {"ids": [3, 4]} gives "ids%5B%5D=3" and then "ids%5B%5D=4".
        for (const QVariant &element : value.toList()) appendPairs(pairs, name + QStringLiteral("[]"), element);
        return;
    default: break;
    }
    if (isSet(value)) {
        QList<std::pair<QString, QVariant>> elements;
        for (const QVariant &element : value.value<QSequentialIterable>())
            elements.append({scalarText(plain(element)), element});
        // The sort is stable, so elements with equal text keep their iteration order; each one
        // then recurses under the same name.
        std::stable_sort(elements.begin(), elements.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        for (const auto &element : elements) appendPairs(pairs, name, element.second);
        return;
    }
    pairs << percentEncoded(name) + '=' + percentEncoded(scalarText(value));
}
}   // namespace

int CustomAPI::requestsInFlight() { return g_inFlight; }

QByteArray CustomAPI::formEncode(const QVariantMap &params)
{
    QList<QByteArray> pairs;
    // A QVariantMap iterates in ascending key order, so the body is the same for equal parameters.
    for (auto it = params.cbegin(); it != params.cend(); ++it) appendPairs(pairs, it.key(), it.value());
    return pairs.join('&');
}

QString CustomAPI::userAgent()
{
    QString executable = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    // Falls back to the application name when the executable path yields no file name.
    if (executable.isEmpty()) executable = QCoreApplication::applicationName();
    return QStringLiteral("%1/%2 (Mac OS X %3)")
        .arg(executable, Settings::instance().appVersion, QSysInfo::productVersion());
}

void CustomAPI::postToServerWithType(int apiType, const QVariantMap &params, QObject *target, Reply onReply,
                                     const QVariant &identifier)
{
    // Type 12 blocks even through this call; its reply is still queued to target like the others.
    if (apiType == 12) {
        // Type 12 is the blocking form: the reply is in before this returns.
        const QVariantMap reply = postToServerWithTypeSync(apiType, params, formTimeoutMs());
        deliver(QPointer<QObject>(target), target != nullptr, onReply, reply, identifier);
        return;
    }
    const QString path = ZevServerUtil::serverAPIURL(unsigned(apiType));
    // An empty path is logged as "(base)", so failures are still written to the log.
    sendAsync(ZevServerUtil::apiBase() + path, formEncode(params), "application/x-www-form-urlencoded", formTimeoutMs(),
              NetworkAccess::ReplyBound::ServiceJson, path.isEmpty() ? QStringLiteral("(base)") : path, target, onReply,
              identifier);
}

QPointer<QNetworkReply> CustomAPI::postForDelivery(int apiType, const QVariantMap &params, QObject *target,
                                                   DeliveryReply onReply)
{
    const QString path = ZevServerUtil::serverAPIURL(unsigned(apiType));
    // The parameters themselves serve as the identifier, and onReply is left empty, so only the
    // delivery callback with its answered flag runs.
    return sendAsync(ZevServerUtil::apiBase() + path, formEncode(params), "application/x-www-form-urlencoded",
                     formTimeoutMs(), NetworkAccess::ReplyBound::ServiceJson,
                     path.isEmpty() ? QStringLiteral("(base)") : path, target, {}, params, std::move(onReply));
}

void CustomAPI::postToServerWithGeneralType(unsigned generalType, const QVariantMap &params, QObject *target,
                                            Reply onReply, const QVariant &identifier)
{
    // The one general type is the logger, which answers with an acknowledgement only.
    sendAsync(ZevServerUtil::serverGeneralAPIURL(generalType, 1, 1), jsonBody(params), "application/json",
              jsonTimeoutMs(), NetworkAccess::ReplyBound::LoggerAck, QString(), target, onReply, identifier);
}

void CustomAPI::postJsonToUrl(const QString &url, const QVariantMap &params, QObject *target, Reply onReply,
                              const QVariant &identifier)
{
    sendAsync(url, jsonBody(params), "application/json", jsonTimeoutMs(), NetworkAccess::ReplyBound::ServiceJson,
              QString(), target, onReply, identifier);
}

void CustomAPI::setTimeoutsForTesting(int formMs, int jsonMs)
{
    g_formTimeoutMs = formMs > 0 ? formMs : FormTimeoutMs;
    g_jsonTimeoutMs = jsonMs > 0 ? jsonMs : JsonTimeoutMs;
}

int CustomAPI::formTimeoutMs() { return g_formTimeoutMs; }
int CustomAPI::jsonTimeoutMs() { return g_jsonTimeoutMs; }

QVariantMap CustomAPI::postToServerWithTypeSync(int apiType, const QVariantMap &params, int timeoutMs)
{
    const QString path = ZevServerUtil::serverAPIURL(unsigned(apiType));
    const QString address = ZevServerUtil::apiBase() + path;
    const QByteArray body = formEncode(params);
    // Stays the failure reply unless the worker gets as far as interpreting a reply.
    QVariantMap result = failureReply();
    QString why;
    // A thread of its own with its own manager and event loop, so the request progresses even
    // while the calling thread, such as the main thread, sits in wait(). The lambda captures by
    // reference, which holds because wait() returns before these locals end.
    std::unique_ptr<QThread> worker(QThread::create([&] {
        QNetworkAccessManager manager;
        QEventLoop loop;
        QNetworkReply *reply = NetworkAccess::send(manager, buildRequest(address, "application/x-www-form-urlencoded"),
                                                   "POST", body, timeoutMs, NetworkAccess::ReplyBound::ServiceJson);
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // The loop runs only while the reply is unfinished, so a reply that ended inside send()
        // does not leave it waiting.
        if (!reply->isFinished()) loop.exec();
        result = interpret(reply, &why);
        // Deleted on the worker thread, before its manager goes away.
        delete reply;
    }));
    worker->start();
    // The caller stays blocked for the whole request, bounded by timeoutMs.
    worker->wait();
    // Logged on the calling thread after the worker has ended, using the path as the log name.
    if (!why.isEmpty())
        ZevLogSender::sharedInstance().addLog(
            QStringLiteral("postToServerWithType %1 failureBlock error: %2").arg(path, why), LogLevelError);
    return result;
}
