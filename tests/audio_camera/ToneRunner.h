#pragma once
// Plays a tone run through the machine and listens to it: the shared audio
// capture listens, every tone plays on its channel one after another, and
// every 0.05 s the pitch and the input level are polled into the run's rules
// (ToneRun). The microphone-and-speakers and the headphone pages own one each.
#include "platform/AudioOutput.h"
#include "tests/audio_camera/ToneRun.h"
#include "tests/common/TickSource.h"
#include <QObject>
#include <functional>
#include <memory>

class ToneRunner : public QObject {
    Q_OBJECT
public:
    // poller: the page's 0.05 s timer.
    ToneRunner(ToneRun::Rules rules, std::unique_ptr<TickSource> poller, QObject *parent = nullptr);
    ~ToneRunner() override;

    // Starts a run of the shared tone set: capture, poller, tone 0 on the left.
    void start();
    // Stops capture, poller and tone; the run's readings are dropped.
    void stop();
    bool running() const { return m_run.running(); }
    const ToneRun &run() const { return m_run; }

    // Readings are kept only while this holds (the headphones still plugged in).
    void setReadingGuard(std::function<bool()> guard) { m_guard = std::move(guard); }

    // One poller step.
    void getFrequency();

    // The run is under way and the sound system has held one of its tones up
    // (a server that stalls plays the run slower than the countdown runs).
    bool heldUp() const { return m_run.running() && (m_heldUp || (m_player && m_player->heldUp())); }
    // Ends the run where it is (capture, poller and tone stop) and judges what
    // was heard so far: a channel that passed has its proof; one that did not
    // may yet have had its tones to come.
    ToneRun::Evaluation judgeSoFar();

signals:
    void toneStarted(int label);
    // A tone played out: its label and index, its channel and its peak input level.
    void toneFinished(int label, int toneIndex, float channel, float peak);
    // The run's last tone ended; capture and poller are stopped.
    void finished(const ToneRun::Evaluation &evaluation);
    // A tone could not be played (the sound system went away); the run is stopped.
    void soundFailed();

private:
    void playCurrent();
    void toneEnded();
    void toneFailed();

    ToneRun::Rules m_rules;
    ToneRun m_run;
    QString m_folder;
    std::unique_ptr<TickSource> m_poller;
    std::unique_ptr<AudioPlayback> m_player;
    std::function<bool()> m_guard;
    bool m_heldUp = false;   // a tone of this run was held up
};
