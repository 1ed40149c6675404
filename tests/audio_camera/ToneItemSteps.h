#pragma once
// The steps the microphone-and-speakers and the headphone pages share around
// their tone run: the start once the machine's sound is known usable, the
// sheet when the output's volume cannot be set, and the not-available path
// when sound cannot be played (none at the start, or gone since). Without
// sound an item is not available with a trace line, never failed. And the
// verdict of a channel's tones: a channel fails only on sound that was
// captured while each of its tones played.
#include "tests/common/ItemSession.h"
#include <QtGlobal>
#include <functional>

class ItemPage;

class ToneItemSteps {
public:
    // What the run proved of one channel: heard (it passed on its readings),
    // and how many of its tones the sound server played in full while one
    // unbroken capture took them in.
    struct Channel {
        bool heard = false;
        int tones = 0;
        int playedAndCaptured = 0;
    };
    // Heard passes; not heard fails only when every tone was played in full
    // and captured over; otherwise (a tone not played, or not captured, by
    // the time it is asked) not available.
    static ItemVerdict channelVerdict(const Channel &c);
    // The headphone row: both channels pass; it fails when either fails;
    // otherwise it is not available.
    static ItemVerdict bothChannels(ItemVerdict left, ItemVerdict right);

    explicit ToneItemSteps(ItemPage *page);

    // usable() once sound is known usable, if the page still tests the start
    // it was called for; otherwise the item is not available.
    void startWhenSoundUsable(std::function<void()> usable);
    // An answer about the sound still to come starts nothing.
    void cancel() { ++m_starts; }
    // startTones() at once when the volume was set; else after the operator
    // closes the volume-failed sheet, with the countdown starting over.
    void startTones(bool volumeSet, std::function<void()> startTones);
    // A tone could not be played: the item is not available.
    void soundLost();
    // The rows of a finished or timed-out run: all not available makes the
    // item not available (with a trace line); else each row as given, the
    // rows not available named in a trace line.
    void concludeRows(const QList<ItemSession::RowResult> &rows);
    // No row of the run was proven either way: the item is not available.
    void notProven();
    void traceNotProven(const QString &rows);

private:
    void notAvailable(const QString &why);
    static QString notProvenWhy();

    ItemPage *m_page;
    quint64 m_starts = 0;
};
