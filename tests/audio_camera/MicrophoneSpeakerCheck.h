#pragma once
// The microphone-and-speakers item's decisions, without widgets: the rows of
// a run from its channels' verdicts, the rows a time-out fails, and the exam log.
#include "tests/common/ItemSession.h"
#include "tests/common/ItemVerdict.h"
#include <QMap>
#include <QVariantMap>

namespace MicrophoneSpeakerCheck {
inline const QString Microphone = QStringLiteral("Microphone");
inline const QString LeftSpeaker = QStringLiteral("LeftSpeaker");
inline const QString RightSpeaker = QStringLiteral("RightSpeaker");

// rows: the status of each key present in the exam (absent keys left out).
// left, right: the channels' verdicts (ToneItemSteps::channelVerdict). Left
// and right speakers follow their channel; the microphone passes when either
// channel passes, fails when both fail, and is not available otherwise.
// Passing rows first (LeftSpeaker, RightSpeaker, Microphone, a row already
// passed left alone), then the others in the same order.
QList<ItemSession::RowResult> rowResults(ItemVerdict left, ItemVerdict right, const QMap<QString, int> &rows);
// The untested-row scan: from row `from` on, while below the list's length
// minus 2, the first row that reads -1 and whose key is none of `passOver`;
// -1 when there is none.
int firstUntestedRow(const QStringList &allKeys, const QList<int> &checkKeys, int from,
                     const QStringList &passOver = {});
// Skip on the remove-headphones sheet: the first untested row after the
// group (scanned from its first present row + 1, its own rows passed over).
int rowAfterSkip(const QStringList &allKeys, const QList<int> &checkKeys);
// Where auto-run goes at once when the page appears with every present row
// tested: with one present row the row 2 below it, with two or three the
// untested-row scan from the first present row + 1; -1 for nowhere. Only
// when every present row is tested (else, and with none present, -1).
int rowWhenAllTested(const QStringList &allKeys, const QList<int> &checkKeys);
// Some row of the group is present and every present one is tested.
bool allPresentRowsTested(const QStringList &allKeys, const QList<int> &checkKeys);
// A time-out before any tone run fails the three items once each: Microphone, LeftSpeaker, RightSpeaker.
QList<ItemSession::RowResult> timeOutRows();

// The exam log: one record "Microphone_Log" holding the peak input level of
// every tone ("Left Frequency 0" ... "Right Frequency 5").
QByteArray examLogJson(const QVariantMap &levels);
QVariantMap examLogParameters(const QVariantMap &levels, const QString &serial, const QString &token);
}   // namespace MicrophoneSpeakerCheck
