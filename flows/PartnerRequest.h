#pragma once
// The partners' own requests (pricing, ranking, questionnaire pages), made by
// the flow pages directly rather than through the exam-service client: one
// place that sends them, verifies TLS like every connection, and reads the
// reply into what the pages decide on.
#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

namespace PartnerRequest {

struct Result {
    bool transportOk = false;   // a whole reply arrived (any HTTP status)
    int httpStatus = 0;
    QString error;   // transport error text, when any
    QByteArray body;
    qint64 bodySize = 0;   // bytes written to the file of a download
    std::optional<QJsonObject> object;   // the body as a JSON object
    std::optional<double> result;   // its lower-case "result", when a number
    QByteArray contentDisposition;   // the reply's header, for downloads
    QUrl url;   // the address finally answered

    // A 2xx reply with a JSON object whose "result" is a number.
    bool usable() const { return transportOk && httpStatus >= 200 && httpStatus <= 299 && object && result; }
    // What went wrong, for the trace log ("" when usable()).
    QString problem() const;
};

// Each reply is held to the bound of its kind (NetworkAccess::ReplyBound: a
// partner's JSON for the posts, a partner's page for get()); a larger one ends
// as it arrives and is a failed reply.
//
// POST of body as pretty-printed JSON with "Content-Type" and "Accept"
// "application/json". done runs on context's thread unless context is gone.
void postJson(const QUrl &url, const QJsonObject &body, QObject *context, std::function<void(const Result &)> done,
              int timeoutMs = 60000);
// The same with the JSON text of the body already written.
void postJson(const QUrl &url, const QByteArray &jsonBody, QObject *context, std::function<void(const Result &)> done,
              int timeoutMs = 60000);
// POST of an already form-encoded body ("application/x-www-form-urlencoded",
// no "Accept" header).
void postForm(const QUrl &url, const QByteArray &formBody, QObject *context, std::function<void(const Result &)> done,
              int timeoutMs = 60000);
// GET of url.
void get(const QUrl &url, QObject *context, std::function<void(const Result &)> done, int timeoutMs = 10000);

// postForm for a download: the reply's body goes into file (an existing
// file, written from its start) as it arrives rather than into memory, and
// the transfer counts only when it provably reached its end (FormDownload).
// A body over maxBytes (announced or sent) ends the transfer as a failure;
// so does a file that cannot be written.
void postFormToFile(const QUrl &url, const QByteArray &formBody, const QString &file, qint64 maxBytes, QObject *context,
                    std::function<void(const Result &)> done, int timeoutMs = 60000);

// Each time-out above is a deadline for the whole request. Tests shorten
// them all to ms; 0 restores each request's own.
void setTimeoutForTesting(int ms);

}   // namespace PartnerRequest
