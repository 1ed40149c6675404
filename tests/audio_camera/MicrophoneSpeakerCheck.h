#pragma once
// The microphone-and-speakers item's decisions, without widgets: which rows
// pass and fail after a run, the rows a time-out fails, and the exam log.
#include "tests/common/ItemSession.h"
#include <QMap>
#include <QVariantMap>

namespace MicrophoneSpeakerCheck {
inline const QString Microphone = QStringLiteral("Microphone");
inline const QString LeftSpeaker = QStringLiteral("LeftSpeaker");
inline const QString RightSpeaker = QStringLiteral("RightSpeaker");

// rows: the status of each key present in the exam (absent keys left out).
// Left and right speakers follow their channel, the microphone either
// channel; passing rows first (LeftSpeaker, RightSpeaker, Microphone, a row
// already passed left alone), then the failing ones in the same order.
QList<ItemSession::RowResult> rowResults(bool leftPassed, bool rightPassed, const QMap<QString, int> &rows);
// A time-out fails the three items once each: Microphone, LeftSpeaker, RightSpeaker.
QList<ItemSession::RowResult> timeOutRows();

// The exam log: one record "Microphone_Log" holding the peak input level of
// every tone ("Left Frequency 0" ... "Right Frequency 5").
QByteArray examLogJson(const QVariantMap &levels);
QVariantMap examLogParameters(const QVariantMap &levels, const QString &serial, const QString &token);
}   // namespace MicrophoneSpeakerCheck
