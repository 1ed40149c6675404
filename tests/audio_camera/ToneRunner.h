#pragma once
// Plays a tone run through the machine and listens to it: the shared audio
// capture listens, every tone plays on its channel one after another, and
// every 0.05 s the pitch and the input level are polled into the run's rules
// (ToneRun). Each tone's span as the sound server played it is kept, and the
// capture is asked whether it took that span in, so that a channel fails only
// on sound captured while its own tones played (ToneItemSteps). The
// microphone-and-speakers and the headphone pages own one each.
#include "platform/AudioOutput.h"
#include "tests/audio_camera/ToneItemSteps.h"
#include "tests/audio_camera/ToneRun.h"
#include "tests/common/TickSource.h"
#include <QObject>
#include <functional>
#include <memory>

class ToneRunner : public QObject {
    Q_OBJECT
public:
    // A judged run: what was heard, and each channel's verdict.
    struct Outcome {
        ToneRun::Evaluation evaluation;
        ItemVerdict left = ItemVerdict::NotAvailable;
        ItemVerdict right = ItemVerdict::NotAvailable;
    };

    // poller: the page's 0.05 s timer.
    ToneRunner(ToneRun::Rules rules, std::unique_ptr<TickSource> poller, QObject *parent = nullptr);
    ~ToneRunner() override;

    // Starts a run of the shared tone set: capture, poller, tone 0 on the left.
    void start();
    // Stops capture, poller and tone; the run's readings are dropped.
    void stop();
    // From the start until the run is judged or stopped (after its last tone
    // too, while the capture has yet to hand over what it took in).
    bool running() const { return m_underWay; }
    const ToneRun &run() const { return m_run; }

    // Readings are kept only while this holds (the headphones still plugged in).
    void setReadingGuard(std::function<bool()> guard) { m_guard = std::move(guard); }

    // One poller step.
    void getFrequency();

    // Ends the run where it is (capture, poller and tone stop) and judges it
    // on what was proven so far: a tone not yet played, or not captured, makes
    // its channel not available unless the channel was heard.
    Outcome judgeSoFar();

signals:
    void toneStarted(int label);
    // A tone played out: its label and index, its channel and its peak input level.
    void toneFinished(int label, int toneIndex, float channel, float peak);
    // The run's last tone ended and the capture had its say; capture and
    // poller are stopped.
    void finished(const ToneRunner::Outcome &outcome);
    // A tone could not be played (the sound system went away); the run is stopped.
    void soundFailed();

private:
    void playCurrent();
    void toneEnded();
    void toneFailed();
    // After the last tone: finished once every channel is proven either way.
    void settle();
    Outcome judge(ToneRun::Evaluation evaluation) const;
    void stopSound();

    ToneRun::Rules m_rules;
    ToneRun m_run;
    QString m_folder;
    std::unique_ptr<TickSource> m_poller;
    std::unique_ptr<AudioPlayback> m_player;
    std::function<bool()> m_guard;
    bool m_underWay = false;
    bool m_awaitingCapture = false;   // the first tone waits until the capture takes sound in
    bool m_settling = false;   // every tone played; the capture's word is awaited
    QList<std::optional<AudioSpan>> m_played;   // per label: the span each tone played in
};
