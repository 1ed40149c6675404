#pragma once
// The steps the microphone-and-speakers and the headphone pages share around
// their tone run: the start once the machine's sound is known usable, the
// sheet when the output's volume cannot be set, and the not-available path
// when sound cannot be played (none at the start, or gone since). Without
// sound an item is not available with a trace line, never failed.
#include <QtGlobal>
#include <functional>

class ItemPage;

class ToneItemSteps {
public:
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
    // The countdown ended on a run whose tones the sound server held up: what
    // was not heard to pass is not available, never failed.
    void notHeardInTime();
    void traceNotHeardInTime(const QString &rows);

private:
    void notAvailable(const QString &why);
    static QString notHeardWhy();

    ItemPage *m_page;
    quint64 m_starts = 0;
};
