#include "tests/audio_camera/MicrophoneSpeakerCheck.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace MicrophoneSpeakerCheck {

namespace {
QString logNameOf(const QString &key)
{
    if (key == LeftSpeaker) return QStringLiteral("Left Speaker");
    if (key == RightSpeaker) return QStringLiteral("Right Speaker");
    return QStringLiteral("Microphone");
}
}   // namespace

QList<ItemSession::RowResult> rowResults(bool leftPassed, bool rightPassed, const QMap<QString, int> &rows)
{
    const QList<std::pair<QString, bool>> order{
        {LeftSpeaker, leftPassed}, {RightSpeaker, rightPassed}, {Microphone, leftPassed || rightPassed}};
    QList<ItemSession::RowResult> out;
    for (const auto &[key, passed] : order)
        if (passed && rows.contains(key) && rows.value(key) != 1) out.append({key, ItemVerdict::Pass, logNameOf(key)});
    for (const auto &[key, passed] : order)
        if (!passed && rows.contains(key)) out.append({key, ItemVerdict::Fail, logNameOf(key)});
    return out;
}

QList<ItemSession::RowResult> timeOutRows()
{
    QList<ItemSession::RowResult> out;
    for (const QString &key : {Microphone, LeftSpeaker, RightSpeaker})
        out.append({key, ItemVerdict::Fail, logNameOf(key)});
    return out;
}

QByteArray examLogJson(const QVariantMap &levels)
{
    const QJsonObject record{
        {QStringLiteral("EXAM"), QStringLiteral("Microphone_Log")},
        {QStringLiteral("RESULT"), QString()},
        {QStringLiteral("REASON"), QString()},
        {QStringLiteral("DATA"),
         QJsonArray{QJsonObject{{QStringLiteral("Microphone_Log"), QJsonObject::fromVariantMap(levels)}}}},
    };
    return QJsonDocument(QJsonArray{record}).toJson(QJsonDocument::Indented);
}

QVariantMap examLogParameters(const QVariantMap &levels, const QString &serial, const QString &token)
{
    return {{QStringLiteral("EXAM"), QStringLiteral("Microphone and Speaker")},
            {QStringLiteral("IMEI"), serial},
            {QStringLiteral("EXAM_TOKEN"), token},
            {QStringLiteral("EXAM_LOG_JSON"), QString::fromUtf8(examLogJson(levels))}};
}

}   // namespace MicrophoneSpeakerCheck
