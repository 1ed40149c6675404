/*
 * Holds the microphone-and-speakers page's decisions without widgets. rowResults turns the two
 * channel verdicts into row results. The row helpers read allKeys and checkKeys at the same index
 * as one row, with -1 meaning untested, to find where auto-run goes next. The exam-log functions
 * build the JSON that sendTestData queues. The only state is the static key list.
 */
#include "tests/audio_camera/MicrophoneSpeakerCheck.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

namespace MicrophoneSpeakerCheck {

namespace {
QString logNameOf(const QString &key)
{
    // Any key other than the two speaker keys is logged as Microphone.
    if (key == LeftSpeaker) return QStringLiteral("Left Speaker");
    if (key == RightSpeaker) return QStringLiteral("Right Speaker");
    return QStringLiteral("Microphone");
}
}   // namespace

QList<ItemSession::RowResult> rowResults(ItemVerdict left, ItemVerdict right, const QMap<QString, int> &rows)
{
    // For example, left Pass and right Fail give Microphone Pass; left Fail and right NotAvailable
    // give NotAvailable.
    ItemVerdict microphone = ItemVerdict::NotAvailable;
    if (left == ItemVerdict::Pass || right == ItemVerdict::Pass) microphone = ItemVerdict::Pass;
    else if (left == ItemVerdict::Fail && right == ItemVerdict::Fail) microphone = ItemVerdict::Fail;
    const QList<std::pair<QString, ItemVerdict>> order{
        {LeftSpeaker, left}, {RightSpeaker, right}, {Microphone, microphone}};
    QList<ItemSession::RowResult> out;
    // The first loop takes passing rows, skipping any whose status is already 1; the second takes
    // every present non-passing row. With left Pass, right Fail and all statuses 0, the result is
    // LeftSpeaker Pass, Microphone Pass, RightSpeaker Fail.
    for (const auto &[key, verdict] : order)
        if (verdict == ItemVerdict::Pass && rows.contains(key) && rows.value(key) != 1)
            out.append({key, ItemVerdict::Pass, logNameOf(key)});
    for (const auto &[key, verdict] : order)
        if (verdict != ItemVerdict::Pass && rows.contains(key)) out.append({key, verdict, logNameOf(key)});
    return out;
}

namespace {
const QStringList &groupKeys()
{
    static const QStringList keys{Microphone, LeftSpeaker, RightSpeaker};
    return keys;
}
// Gives the indices of the group's keys found in allKeys, sorted ascending whatever their order in
// the list.
QList<int> presentRows(const QStringList &allKeys)
{
    QList<int> rows;
    for (const QString &k : groupKeys())
        if (const int r = int(allKeys.indexOf(k)); r >= 0) rows << r;
    std::sort(rows.begin(), rows.end());
    return rows;
}
}   // namespace

int firstUntestedRow(const QStringList &allKeys, const QList<int> &checkKeys, int from, const QStringList &passOver)
{
    // The bound leaves out the last two rows: with 10 entries, rows 0 to 7 are scanned. A negative
    // `from` starts at 0.
    for (int i = std::max(from, 0); i < int(checkKeys.size()) - 2; ++i)
        if (checkKeys.at(i) == -1 && !passOver.contains(allKeys.value(i))) return i;
    return -1;
}

int rowAfterSkip(const QStringList &allKeys, const QList<int> &checkKeys)
{
    const QList<int> rows = presentRows(allKeys);
    // With no present row the scan starts at 1000, so it can find a row only when the list has
    // more than 1002 entries.
    const int first = rows.isEmpty() ? 999 : rows.first();
    return firstUntestedRow(allKeys, checkKeys, first + 1, groupKeys());
}

bool allPresentRowsTested(const QStringList &allKeys, const QList<int> &checkKeys)
{
    const QList<int> rows = presentRows(allKeys);
    if (rows.isEmpty()) return false;
    for (const int r : rows)
        if (checkKeys.value(r, -1) == -1) return false;
    return true;
}

int rowWhenAllTested(const QStringList &allKeys, const QList<int> &checkKeys)
{
    if (!allPresentRowsTested(allKeys, checkKeys)) return -1;
    const QList<int> rows = presentRows(allKeys);
    // With one present row the target is two rows below it, not checked against the list length:
    // row 4 gives 6.
    if (rows.size() == 1) return rows.first() + 2;
    // No passOver list here: the group's rows are all tested, so they are not -1 and the scan
    // passes them anyway.
    return firstUntestedRow(allKeys, checkKeys, rows.first() + 1);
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
    // RESULT and REASON are empty strings, and the levels sit under DATA as an array holding one
    // object.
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
    // The indented JSON is carried as a UTF-8 string inside the parameter map.
    return {{QStringLiteral("EXAM"), QStringLiteral("Microphone and Speaker")},
            {QStringLiteral("IMEI"), serial},
            {QStringLiteral("EXAM_TOKEN"), token},
            {QStringLiteral("EXAM_LOG_JSON"), QString::fromUtf8(examLogJson(levels))}};
}

}   // namespace MicrophoneSpeakerCheck
