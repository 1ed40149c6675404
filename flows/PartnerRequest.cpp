#include "flows/PartnerRequest.h"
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
int g_timeoutForTesting = 0;

QNetworkAccessManager &manager()
{
    static QNetworkAccessManager *m = new QNetworkAccessManager(QCoreApplication::instance());
    return *m;
}

int timeout(int ms) { return g_timeoutForTesting > 0 ? g_timeoutForTesting : ms; }

// What every reply shares; the body as read (empty for a download).
Result read(QNetworkReply *reply, const QByteArray &body)
{
    Result r;
    r.httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A reply cut short is no reply, whatever status it began with.
    r.error = NetworkAccess::transferError(reply);
    r.transportOk = r.httpStatus > 0 && r.error.isEmpty();
    r.body = body;
    r.contentDisposition = reply->rawHeader("Content-Disposition");
    r.url = reply->url();
    return r;
}

void finish(QNetworkReply *reply, QPointer<QObject> context, const std::function<void(const Result &)> &done)
{
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, context, done] {
        reply->deleteLater();
        Result r = read(reply, reply->readAll());
        const QJsonDocument doc = QJsonDocument::fromJson(r.body);
        if (doc.isObject()) {
            r.object = doc.object();
            const QJsonValue result = r.object->value(QStringLiteral("result"));
            if (result.isDouble()) r.result = result.toDouble();
        }
        if (context && done) done(r);
    });
}

QNetworkRequest request(const QUrl &url, bool acceptJson = true)
{
    QNetworkRequest req(url);
    req.setSslConfiguration(Tls::configuration());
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
    postJson(url, QJsonDocument(body).toJson(QJsonDocument::Indented), context, std::move(done), timeoutMs);
}

void postJson(const QUrl &url, const QByteArray &jsonBody, QObject *context, std::function<void(const Result &)> done,
              int timeoutMs)
{
    QNetworkRequest req = request(url);
    req.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    finish(NetworkAccess::send(manager(), req, "POST", jsonBody, timeout(timeoutMs)), context, done);
}

void postForm(const QUrl &url, const QByteArray &formBody, QObject *context, std::function<void(const Result &)> done,
              int timeoutMs)
{
    finish(NetworkAccess::send(manager(), formRequest(url), "POST", formBody, timeout(timeoutMs)), context, done);
}

void postFormToFile(const QUrl &url, const QByteArray &formBody, QIODevice *sink, qint64 maxBytes, QObject *context,
                    std::function<void(const Result &)> done, int timeoutMs)
{
    QNetworkReply *reply = NetworkAccess::send(manager(), formRequest(url), "POST", formBody, timeout(timeoutMs));
    // Qt holds no more than this unread; the rest waits in the socket.
    reply->setReadBufferSize(256 * 1024);
    struct Progress {
        qint64 written = 0;
        QString stopped;   // why the transfer was ended here
    };
    auto progress = std::make_shared<Progress>();
    QPointer<QIODevice> file(sink);
    const auto stop = [reply, progress](const QString &why) {
        if (!progress->stopped.isEmpty()) return;
        progress->stopped = why;
        reply->abort();
    };
    const auto tooLarge = [maxBytes] { return QStringLiteral("the reply is larger than %1 bytes").arg(maxBytes); };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, maxBytes, stop, tooLarge] {
        bool known = false;
        const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (known && announced > maxBytes) stop(tooLarge());
    });
    const auto drain = [reply, progress, file, maxBytes, stop, tooLarge] {
        while (progress->stopped.isEmpty() && reply->bytesAvailable() > 0) {
            const QByteArray piece = reply->read(64 * 1024);
            if (progress->written + piece.size() > maxBytes) return stop(tooLarge());
            if (!file || file->write(piece) != piece.size())
                return stop(QStringLiteral("the download cannot be written: %1")
                                .arg(file ? file->errorString() : QStringLiteral("no file")));
            progress->written += piece.size();
        }
    };
    QObject::connect(reply, &QNetworkReply::readyRead, reply, drain);
    QObject::connect(reply, &QNetworkReply::finished, reply,
                     [reply, progress, drain, context = QPointer<QObject>(context), done] {
                         reply->deleteLater();
                         drain();
                         Result r = read(reply, {});
                         if (!progress->stopped.isEmpty()) {
                             r.error = progress->stopped;
                             r.transportOk = false;
                         }
                         r.bodySize = progress->written;
                         if (context && done) done(r);
                     });
}

void setTimeoutForTesting(int ms) { g_timeoutForTesting = ms; }

void get(const QUrl &url, QObject *context, std::function<void(const Result &)> done, int timeoutMs)
{
    finish(NetworkAccess::send(manager(), request(url), "GET", {}, timeout(timeoutMs)), context, done);
}

}   // namespace PartnerRequest
