#pragma once
// The two uploads of the power items besides their results: the item's exam
// log (API type 15) and the battery's extra facts (API type 14).
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>

namespace ExamUploads {
// The pretty-printed JSON text of one record {"EXAM": logName, "RESULT": result,
// "REASON": "", "DATA": [{logName: payload}]}, in a list.
QByteArray examLogJson(const QString &logName, int result, const QVariant &payload);
// Sends it under the item's exam name through the result outbox, for the
// item itemKey; the reply is not looked at.
void sendExamLog(const QString &itemKey, const QString &exam, const QString &logName, int result,
                 const QVariant &payload);
// Sends the extra facts the same way; the trace log gets the facts, never the token or serial.
void sendExtras(const QString &itemKey, const QVariantList &extras);
}   // namespace ExamUploads
