/*
 * Sends the partner's HTTP requests through one shared QNetworkAccessManager and hands each reply
 * to a callback as a Result. Every send goes through NetworkAccess::send with a timeout that a
 * test setting can override. finish reads the status, error and body, parses a JSON object with a
 * numeric "result", and calls done only while the context still exists. postFormToFile instead
 * hands the transfer to FormDownload and fills a Result that carries a byte count but no body.
 */
#include "flows/PartnerRequest.h"
#include "core/base/FormDownload.h"
#include "core/base/NetworkAccess.h"
#include "core/base/Tls.h"
#include <QCoreApplication>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <memory>

namespace PartnerRequest {
namespace {
// Zero or below means no override.
int g_timeoutForTesting = 0;

QNetworkAccessManager &manager()
{
    // The QPointer resets to null if the manager is destroyed, so the next call creates a new one.
    static QPointer<QNetworkAccessManager> m;
    if (!m) m = NetworkAccess::newManager();
    return *m;
}

// A positive test value replaces every timeout, so 50 turns a 30000 ms request into a 50 ms one.
int timeout(int ms) { return g_timeoutForTesting > 0 ? g_timeoutForTesting : ms; }

// What every reply shares; the body read when it arrived whole (a download's
// is in its file).
Result read(QNetworkReply *reply, bool readBody)
{
    Result r;
    r.httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A reply cut short is no reply, whatever status it began with.
    r.error = NetworkAccess::transferError(reply);
    // The transport counts as working only with an HTTP status and no transfer error; a status of
    // 0 means no HTTP reply was read.
    r.transportOk = r.httpStatus > 0 && r.error.isEmpty();
    if (readBody && r.error.isEmpty()) r.body = reply->readAll();
    r.contentDisposition = reply->rawHeader("Content-Disposition");
    r.url = reply->url();
    return r;
}

void finish(QNetworkReply *reply, QPointer<QObject> context, const std::function<void(const Result &)> &done)
{
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, context, done] {
        // deleteLater lets the handler keep reading the reply and removes it only afterwards.
        reply->deleteLater();
        Result r = read(reply, true);
        const QJsonDocument doc = QJsonDocument::fromJson(r.body);
        if (doc.isObject()) {
            r.object = doc.object();
            const QJsonValue result = r.object->value(QStringLiteral("result"));
            // result is set only for a JSON number; a string "0" leaves it empty, and problem()
            // then reports it.
            if (result.isDouble()) r.result = result.toDouble();
        }
        // The QPointer becomes null once the context object is destroyed, and done is then
        // skipped.
        if (context && done) done(r);
    });
}

QNetworkRequest request(const QUrl &url, bool acceptJson = true)
{
    QNetworkRequest req(url);
    req.setSslConfiguration(Tls::configuration());
    // Form requests leave out the Accept header.
    if (acceptJson) req.setRawHeader("Accept", "application/json");
    return req;
}

QNetworkRequest formRequest(const QUrl &url)
{
    QNetworkRequest req = request(url, false);
    req.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    return req;
}
}   // namespace

QString Result::problem() const
{
    // The checks run from transport to content, and the first one that fails is reported; an empty
    // string means every check passed.
    if (!transportOk) return error.isEmpty() ? QStringLiteral("no reply") : error;
    // A 404 reply, for example, reads "HTTP status 404".
    if (httpStatus < 200 || httpStatus > 299) return QStringLiteral("HTTP status %1").arg(httpStatus);
    if (body.trimmed().isEmpty()) return QStringLiteral("empty reply");
    if (!object) return QStringLiteral("reply is not a JSON object");
    if (!result) return QStringLiteral("\"result\" is not a number");
    return {};
}

void postJson(const QUrl &url, const QJsonObject &body, QObject *context, std::function<void(const Result &)> done,
              int timeoutMs)
{
    postJson(url, QJsonDocument(body).toJson(QJsonDocument::Indented), context, std::move(done), timeoutMs);
}

void postJson(const QUrl &url, const QByteArray &jsonBody, QObject *context, std::function<void(const Result &)> done,
              int timeoutMs)
{
    QNetworkRequest req = request(url);
    req.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    finish(NetworkAccess::send(manager(), req, "POST", jsonBody, timeout(timeoutMs),
                               NetworkAccess::ReplyBound::PartnerJson),
           context, done);
}

void postForm(const QUrl &url, const QByteArray &formBody, QObject *context, std::function<void(const Result &)> done,
              int timeoutMs)
{
    finish(NetworkAccess::send(manager(), formRequest(url), "POST", formBody, timeout(timeoutMs),
                               NetworkAccess::ReplyBound::PartnerJson),
           context, done);
}

void postFormToFile(const QUrl &url, const QByteArray &formBody, const QString &file, qint64 maxBytes, QObject *context,
                    std::function<void(const Result &)> done, int timeoutMs)
{
    FormDownload::post({url, formBody, file, maxBytes, timeout(timeoutMs)}, context,
                       [done = std::move(done)](const FormDownload::Outcome &o) {
                           Result r;
                           r.httpStatus = o.httpStatus;
                           r.error = o.error;
                           r.transportOk = r.httpStatus > 0 && r.error.isEmpty();
                           // The download keeps no body in memory, so bodySize carries the byte
                           // count while object and result stay empty.
                           r.bodySize = o.bytes;
                           r.contentDisposition = o.contentDisposition;
                           r.url = o.url;
                           if (done) done(r);
                       });
}

void setTimeoutForTesting(int ms) { g_timeoutForTesting = ms; }

void get(const QUrl &url, QObject *context, std::function<void(const Result &)> done, int timeoutMs)
{
    // GET replies use the PartnerPage bound, while the POST calls use PartnerJson.
    finish(NetworkAccess::send(manager(), request(url), "GET", {}, timeout(timeoutMs),
                               NetworkAccess::ReplyBound::PartnerPage),
           context, done);
}

}   // namespace PartnerRequest
