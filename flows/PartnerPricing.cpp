/*
 * Turns exam results and shared application state into a pricing request, and the reply into an
 * Outcome. sortResults groups item codes by result, and countedAnswers and gate decide whether the
 * request may go yet; the alert key functions name the message when it may not. request builds the
 * body from currentFacts, logs a masked copy and posts it through PartnerRequest. logReply and
 * readReply handle what comes back, and only currentFacts reads the shared state.
 */
#include "flows/PartnerPricing.h"
#include "core/base/PartnerId.h"
#include "core/base/AppDelegate.h"
#include "core/base/Redaction.h"
#include "core/base/Settings.h"
#include "core/base/ZevLogSender.h"
#include "hardware/getDiskInfo.h"
#include "hardware/getInfo.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>

namespace PartnerPricing {

ExamLists sortResults(const QMap<QString, int> &examResult)
{
    ExamLists l;
    for (auto it = examResult.cbegin(); it != examResult.cend(); ++it) {
        bool ok = false;
        const int code = it.key().toInt(&ok);
        // Keys that are not integers are skipped, as are results other than 1, 0, -2 and -1.
        if (!ok) continue;
        switch (it.value()) {
        case 1: l.pass << code; break;
        case 0: l.failed << code; break;
        case -2: l.notSupported << code; break;
        case -1: l.undone << code; break;
        default: break;
        }
    }
    return l;
}

int countedAnswers(const QList<int> &cosmetics)
{
    int n = int(cosmetics.size());
    // Each of the two codes removes at most one from the count, whatever the duplicates, so [1032,
    // 1032, 5] counts 2.
    if (cosmetics.contains(1032)) --n;
    if (cosmetics.contains(1034)) --n;
    return n;
}

Gate gate(const ExamLists &lists, int counted)
{
    const bool examDone = lists.undone.isEmpty();
    // Completion needs at least eight counted answers.
    const bool cosmeticsDone = counted > 7;
    if (examDone && cosmeticsDone) return Gate::Complete;
    if (!examDone && !cosmeticsDone) return Gate::ExamAndCosmeticsIncomplete;
    // Exactly one of the two sides is done at this point.
    return examDone ? Gate::CosmeticsIncomplete : Gate::ExamIncomplete;
}

QString alertMessageKey(Gate g)
{
    switch (g) {
    case Gate::ExamAndCosmeticsIncomplete: return QStringLiteral("ALERT_Quarrow_Exam_And_Cosmetic_Not_Complete");
    case Gate::ExamIncomplete: return QStringLiteral("ALERT_Quarrow_Exam_Not_Complete");
    case Gate::CosmeticsIncomplete: return QStringLiteral("ALERT_Quarrow_Cosmetic_Not_Complete");
    case Gate::Complete: break;
    }
    return {};
}

QString alertInfoKey(Gate g)
{
    const QString key = alertMessageKey(g);
    // Complete yields an empty message key, so no "_Info" suffix is added and both keys stay
    // empty.
    return key.isEmpty() ? key : key + QStringLiteral("_Info");
}

Facts currentFacts()
{
    const AppDelegate &d = AppDelegate::shared();
    Facts f;
    if (d.deviceInfo) {
        f.device = d.deviceInfo->sysModelID();
        f.marketName = d.deviceInfo->ModelNameFromWeb();
        f.serial = d.deviceInfo->sysSerialNumber();
        f.ram = d.deviceInfo->sysPhysicalMemory();
    }
    // Only the first ModelCapacity entry is read; a non-integer entry leaves capacity empty, and
    // the body then sends null.
    if (d.diskInfo && !d.diskInfo->ModelCapacity.isEmpty()) {
        bool ok = false;
        const int gb = d.diskInfo->ModelCapacity.first().toInt(&ok);
        if (ok) f.capacity = gb;
    }
    f.appVersion = Settings::instance().appVersion;
    f.cosmetics = d.QuarrowCosmeticArray;
    f.accessToken = d.QuarrowAccessToken;
    f.refreshToken = d.QuarrowRefreshToken;
    f.examToken = d.ExamToken;
    return f;
}

QJsonObject body(const ExamLists &lists, const Facts &f)
{
    QJsonArray exams;
    const auto add = [&exams](const QList<int> &codes, int result) {
        for (int code : codes)
            exams.append(QJsonObject{{QStringLiteral("exam_id"), code}, {QStringLiteral("result"), result}});
    };
    // Undone codes are not sent; only pass, failed and not-supported items go into "exams", with
    // results 1, 0 and -2.
    add(lists.pass, 1);
    add(lists.failed, 0);
    add(lists.notSupported, -2);
    QJsonArray cosmetics;
    for (int c : f.cosmetics) cosmetics.append(c);
    return QJsonObject{
        {QStringLiteral("device"), f.device},
        {QStringLiteral("market_name"), f.marketName},
        {QStringLiteral("serial"), f.serial},
        // An unknown capacity goes as null rather than as a made-up size.
        {QStringLiteral("capacity"), f.capacity ? QJsonValue(*f.capacity) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("ram"), f.ram},
        {QStringLiteral("app_version"), f.appVersion},
        {QStringLiteral("os_version"), QStringLiteral("OSX")},
        {QStringLiteral("exams"), exams},
        {QStringLiteral("cosmetics"), cosmetics},
        {QStringLiteral("access_token"), f.accessToken},
        {QStringLiteral("refresh_token"), f.refreshToken},
        {QStringLiteral("exam_token"), f.examToken},
        {QStringLiteral("device_type"), QStringLiteral("macbook")},
    };
}

QString loggableBody(const QJsonObject &b)
{
    QJsonObject copy = b;
    // The masks replace values in a copy, so the body that is sent keeps the real values; redact
    // then runs on the whole text.
    for (const char *key : {"serial", "access_token", "refresh_token", "exam_token"})
        copy.insert(QLatin1String(key), QLatin1String(Redaction::Mask));
    return Redaction::redact(QString::fromUtf8(QJsonDocument(copy).toJson(QJsonDocument::Indented)));
}

QUrl pricingUrl() { return QUrl(Settings::instance().quarrowBase + QStringLiteral("/api/recycle/nb/pricing")); }

void request(const ExamLists &lists, QObject *context, std::function<void(const PartnerRequest::Result &)> done)
{
    const QJsonObject b = body(lists, currentFacts());
    const QUrl url = pricingUrl();
    ZevLogSender::sharedInstance().addLog(
        QStringLiteral("request %1 json data: %2").arg(url.toString(), loggableBody(b)).left(2048), LogLevelInfo);
    PartnerRequest::postJson(url, b, context, std::move(done));
}

void logReply(const PartnerRequest::Result &reply)
{
    ZevLogSender::sharedInstance().addLog(
        Redaction::redact(QStringLiteral("api pricing response: %1").arg(QString::fromUtf8(reply.body.left(1024)))),
        LogLevelInfo);
}

Outcome readReply(const PartnerRequest::Result &reply)
{
    Outcome o;
    // A refusal or an error that the partner states in its JSON counts as
    // such whatever the HTTP status; a price only comes with a 2xx reply.
    const bool stated = reply.transportOk && reply.object && reply.result
                        && (*reply.result == -1 || *reply.result == -2 || *reply.result == -99);
    // A stated result of -1, -2 or -99 is read even from a non-2xx reply, while any other result,
    // including 0, needs usable().
    if (!reply.usable() && !stated) {
        o.problem = reply.problem();
        return o;
    }
    const double result = *reply.result;
    const QJsonObject &obj = *reply.object;
    if (result == 0) {
        // A number id keeps the digits the partner wrote.
        o.orderId = PartnerId::member(obj, reply.body, QStringLiteral("order_id")).toString();
        o.callbackUrl = obj.value(QStringLiteral("callback_url")).toString();
        // Result 0 with no price member is NoPrice; a price that is present but null, text or out
        // of range stays Failure and records a problem.
        if (!obj.contains(QStringLiteral("price"))) {
            o.kind = Outcome::NoPrice;
            return o;
        }
        const QJsonValue price = obj.value(QStringLiteral("price"));
        if (!isUsablePrice(price)) {
            o.problem = QStringLiteral("\"price\" is not an amount");
            return o;
        }
        o.kind = Outcome::Priced;
        o.price = price.toDouble();
    } else if (result == -1) {
        o.kind = Outcome::Declined;
    } else if (result == -2 || result == -99) {
        o.kind = Outcome::Error;
    } else {
        // Any other number, such as 3 or 0.5, leaves the kind at Failure.
        o.problem = QStringLiteral("result %1 is not one the partner defines").arg(result);
    }
    return o;
}

bool isUsablePrice(const QJsonValue &price)
{
    if (!price.isDouble()) return false;
    const double p = price.toDouble();
    // Negative, infinite or too-large numbers fail, so -1 and 1e16 are both refused.
    return std::isfinite(p) && p >= 0 && p <= MaxPrice;
}

}   // namespace PartnerPricing
