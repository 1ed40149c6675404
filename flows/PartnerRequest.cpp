#include "flows/PartnerRequest.h"
#include "core/base/Tls.h"
#include <QCoreApplication>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

namespace PartnerRequest {
namespace {
QNetworkAccessManager &manager()
{
    static QNetworkAccessManager *m = new QNetworkAccessManager(QCoreApplication::instance());
    return *m;
}

void finish(QNetworkReply *reply, QPointer<QObject> context, const std::function<void(const Result &)> &done)
{
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, context, done] {
        reply->deleteLater();
        Result r;
        r.httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        r.transportOk = r.httpStatus > 0;
        if (reply->error() != QNetworkReply::NoError) r.error = reply->errorString();
        r.body = reply->readAll();
        r.contentDisposition = reply->rawHeader("Content-Disposition");
        r.url = reply->url();
        const QJsonDocument doc = QJsonDocument::fromJson(r.body);
        if (doc.isObject()) {
            r.object = doc.object();
            const QJsonValue result = r.object->value(QStringLiteral("result"));
            if (result.isDouble()) r.result = result.toDouble();
        }
        if (context && done) done(r);
    });
}

QNetworkRequest request(const QUrl &url, int timeoutMs, bool acceptJson = true)
{
    QNetworkRequest req(url);
    req.setSslConfiguration(Tls::configuration());
    if (acceptJson) req.setRawHeader("Accept", "application/json");
    req.setTransferTimeout(timeoutMs);
    return req;
}
}   // namespace

QString Result::problem() const
{
    if (!transportOk) return error.isEmpty() ? QStringLiteral("no reply") : error;
    if (httpStatus < 200 || httpStatus > 299) return QStringLiteral("HTTP status %1").arg(httpStatus);
    if (body.trimmed().isEmpty()) return QStringLiteral("empty reply");
    if (!object) return QStringLiteral("reply is not a JSON object");
    if (!result) return QStringLiteral("\"result\" is not a number");
    return {};
}

void postJson(const QUrl &url, const QJsonObject &body, QObject *context, std::function<void(const Result &)> done,
              int timeoutMs)
{
    QNetworkRequest req = request(url, timeoutMs);
    req.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    finish(manager().post(req, QJsonDocument(body).toJson(QJsonDocument::Indented)), context, done);
}

void postForm(const QUrl &url, const QByteArray &formBody, QObject *context, std::function<void(const Result &)> done,
              int timeoutMs)
{
    QNetworkRequest req = request(url, timeoutMs, false);
    req.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    finish(manager().post(req, formBody), context, done);
}

void get(const QUrl &url, QObject *context, std::function<void(const Result &)> done, int timeoutMs)
{
    finish(manager().get(request(url, timeoutMs)), context, done);
}

}   // namespace PartnerRequest
