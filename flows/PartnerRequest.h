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
    bool transportOk = false;   // a reply arrived (any HTTP status)
    int httpStatus = 0;
    QString error;   // transport error text, when any
    QByteArray body;
    std::optional<QJsonObject> object;   // the body as a JSON object
    std::optional<double> result;   // its lower-case "result", when a number
    QByteArray contentDisposition;   // the reply's header, for downloads
    QUrl url;   // the address finally answered

    // A 2xx reply with a JSON object whose "result" is a number.
    bool usable() const { return transportOk && httpStatus >= 200 && httpStatus <= 299 && object && result; }
    // What went wrong, for the trace log ("" when usable()).
    QString problem() const;
};

// POST of body as pretty-printed JSON with "Content-Type" and "Accept"
// "application/json". done runs on context's thread unless context is gone.
void postJson(const QUrl &url, const QJsonObject &body, QObject *context, std::function<void(const Result &)> done,
              int timeoutMs = 60000);
// POST of an already form-encoded body ("application/x-www-form-urlencoded",
// no "Accept" header).
void postForm(const QUrl &url, const QByteArray &formBody, QObject *context, std::function<void(const Result &)> done,
              int timeoutMs = 60000);
// GET of url.
void get(const QUrl &url, QObject *context, std::function<void(const Result &)> done, int timeoutMs = 10000);

}   // namespace PartnerRequest
