/*
 * Builds and queues the power items' uploads. examLogJson wraps one record in a JSON list.
 * sendExamLog puts that text into a parameter map together with the exam name, result, serial and
 * exam token. sendExtras queues the extras with the token and serial and writes only the extras to
 * the trace log. Both go through ResultOutbox under the item's key, with API types 15 and 14.
 */
#include "tests/power_display/ExamUploads.h"
#include "core/base/AppDelegate.h"
#include "core/base/ResultOutbox.h"
#include "core/base/ZevLogSender.h"
#include "hardware/getInfo.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
QString serialNumber()
{
    const AppDelegate &d = AppDelegate::shared();
    // Without device info the serial is empty, and the upload is still queued.
    return d.deviceInfo ? d.deviceInfo->sysSerialNumber() : QString();
}
}   // namespace

namespace ExamUploads {

QByteArray examLogJson(const QString &logName, int result, const QVariant &payload)
{
    // DATA is a list holding one object keyed by the log name; for "Fan_Log" it is [{"Fan_Log":
    // payload}].
    const QJsonObject record{
        {QStringLiteral("EXAM"), logName},
        {QStringLiteral("RESULT"), result},
        {QStringLiteral("REASON"), QString()},
        {QStringLiteral("DATA"), QJsonArray{QJsonObject{{logName, QJsonValue::fromVariant(payload)}}}},
    };
    // The single record is wrapped in a one-element array and printed with indentation.
    return QJsonDocument(QJsonArray{record}).toJson(QJsonDocument::Indented);
}

void sendExamLog(const QString &itemKey, const QString &exam, const QString &logName, int result,
                 const QVariant &payload)
{
    const QVariantMap params{
        {QStringLiteral("EXAM"), exam},
        {QStringLiteral("RESULT"), result},
        {QStringLiteral("IMEI"), serialNumber()},
        {QStringLiteral("EXAM_TOKEN"), AppDelegate::shared().ExamToken},
        {QStringLiteral("EXAM_LOG_JSON"), QString::fromUtf8(examLogJson(logName, result, payload))},
    };
    ResultOutbox::shared().enqueue(itemKey, 15, params, {});
}

void sendExtras(const QString &itemKey, const QVariantList &extras)
{
    const QVariantMap params{
        {QStringLiteral("EXAM_TOKEN"), AppDelegate::shared().ExamToken},
        {QStringLiteral("IMEI"), serialNumber()},
        {QStringLiteral("EXAM_EXTRAS"), extras},
    };
    ResultOutbox::shared().enqueue(itemKey, 14, params, {});
    // Compact JSON keeps each upload's extras on one trace line.
    ZevLogSender::sharedInstance().addLog(
        QStringLiteral("Battery Data: %1")
            .arg(QString::fromUtf8(QJsonDocument(QJsonArray::fromVariantList(extras)).toJson(QJsonDocument::Compact))),
        LogLevelInfo);
}

}   // namespace ExamUploads
