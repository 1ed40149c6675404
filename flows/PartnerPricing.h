#pragma once
// The retail partner's pricing, shared by the price page and the partner web
// page: the completeness gate, the 13-member request body and the reading of
// its reply. Plain functions over values; the pages bind them.
#include "flows/PartnerRequest.h"
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

namespace PartnerPricing {

// Exam item codes sorted by result, each group in ExamResult's key order.
struct ExamLists {
    QList<int> pass, failed, notSupported, undone;
};
ExamLists sortResults(const QMap<QString, int> &examResult);

// Answers that count for completeness: all but 1032 and 1034.
int countedAnswers(const QList<int> &cosmetics);

enum class Gate { Complete, ExamAndCosmeticsIncomplete, ExamIncomplete, CosmeticsIncomplete };
Gate gate(const ExamLists &lists, int countedAnswers);
// The alert's message and informative keys for an incomplete gate.
QString alertMessageKey(Gate gate);
QString alertInfoKey(Gate gate);

struct Facts {
    QString device, marketName, serial, ram, appVersion;
    std::optional<int> capacity;   // the first disk's nominal GB; none when unknown
    QList<int> cosmetics;
    QString accessToken, refreshToken, examToken;
};
// The facts as the shared exam state holds them now.
Facts currentFacts();

QJsonObject body(const ExamLists &lists, const Facts &facts);
// The body with the serial and the tokens masked, for the trace log.
QString loggableBody(const QJsonObject &body);

QUrl pricingUrl();

// Builds the request from lists and the shared state, writes its trace line
// (serial and tokens masked) and sends it; done runs with the reply on
// context's thread.
void request(const ExamLists &lists, QObject *context, std::function<void(const PartnerRequest::Result &)> done);
// The reply's trace line, bounded and redacted.
void logReply(const PartnerRequest::Result &reply);

struct Outcome {
    enum Kind {
        Priced,   // result 0 with a price
        NoPrice,   // result 0 without one
        Declined,   // result -1
        Error,   // result -2 or -99
        Failure   // no usable reply, or a result the partner does not define
    } kind = Failure;
    double price = 0;
    QString orderId, callbackUrl;
    QString problem;   // for the trace log
};
Outcome readReply(const PartnerRequest::Result &reply);

// The largest amount a price may be: every whole amount up to it is exact.
inline constexpr double MaxPrice = 9007199254740992.0;   // 2^53
// A price is a finite number from 0 to MaxPrice; text, null or an object is none.
bool isUsablePrice(const QJsonValue &price);

}   // namespace PartnerPricing
