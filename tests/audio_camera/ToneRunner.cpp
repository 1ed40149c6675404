#include "tests/audio_camera/ToneRunner.h"
#include "core/base/AppDelegate.h"
#include "platform/Platform.h"
#include "tests/audio_camera/SCListener.h"
#include <QFile>

ToneRunner::ToneRunner(ToneRun::Rules rules, std::unique_ptr<TickSource> poller, QObject *parent)
    : QObject(parent),
      m_rules(rules),
      m_run({}, rules),
      m_poller(std::move(poller))
{
}

ToneRunner::~ToneRunner() { stop(); }

void ToneRunner::start()
{
    stop();   // one poller, one player, one capture
    const AppDelegate &d = AppDelegate::shared();
    // The pages have six labels per channel: six tones at most.
    m_run = ToneRun(d.TestTonesKey.mid(0, 6), m_rules);
    m_folder = d.testTonesParentDirectory;
    m_played = QList<std::optional<AudioSpan>>(12);
    SCListener::sharedListener().listen();
    m_run.begin();
    m_underWay = m_run.running();
    // A tone that sounds before the capture takes sound in proves nothing;
    // without a capture at all there is nothing to wait for.
    m_awaitingCapture = SCListener::sharedListener().isListening();
    m_poller->start([this] { getFrequency(); });
    if (!m_awaitingCapture) playCurrent();
}

void ToneRunner::stopSound()
{
    m_poller->stop();
    m_player.reset();
    SCListener::sharedListener().stop();
    m_underWay = false;
    m_awaitingCapture = false;
    m_settling = false;
}

void ToneRunner::stop()
{
    stopSound();
    m_run.abandon();
}

ToneRunner::Outcome ToneRunner::judge(ToneRun::Evaluation evaluation) const
{
    // Asked of the capture before it stops: it knows what it took in.
    const SCListener &l = SCListener::sharedListener();
    const auto channel = [&](bool heard, int first) {
        ToneItemSteps::Channel c{heard, m_run.toneCount(), 0};
        for (int i = 0; i < c.tones; ++i)
            if (const std::optional<AudioSpan> &span = m_played.value(first + i); span && l.covers(*span))
                ++c.playedAndCaptured;
        return ToneItemSteps::channelVerdict(c);
    };
    Outcome o;
    o.left = channel(evaluation.leftPassed, 0);
    o.right = channel(evaluation.rightPassed, 6);
    o.evaluation = std::move(evaluation);
    return o;
}

ToneRunner::Outcome ToneRunner::judgeSoFar()
{
    m_poller->stop();
    m_player.reset();
    const Outcome o = judge(m_run.evaluate());
    stopSound();
    return o;
}

void ToneRunner::getFrequency()
{
    if (!m_underWay) return;
    SCListener &l = SCListener::sharedListener();
    // Without a capture the tones prove nothing: the run ends as sound that failed.
    if (l.captureLost()) {
        toneFailed();
        return;
    }
    if (m_awaitingCapture) {
        if (!l.recording()) return;
        m_awaitingCapture = false;
        playCurrent();
        return;
    }
    if (m_settling) {
        settle();
        return;
    }
    const float f = l.frequency();
    const float p = l.peakPower();
    m_run.setDropReadings(m_guard && !m_guard());
    m_run.reading(f, p);
}

void ToneRunner::playCurrent()
{
    emit toneStarted(m_run.labelIndex());
    m_player.reset();
    AudioOutput *out = Platform::find<AudioOutput>();
    QFile file(m_folder + QLatin1Char('/') + QString::number(m_run.tone(m_run.fileNumber())) + QStringLiteral(".wav"));
    // A tone that cannot be read plays nothing: the run waits for the countdown.
    if (!out || !file.open(QIODevice::ReadOnly)) return;
    m_player = out->play(
        file.readAll(), m_run.channel(), this, [this] { toneEnded(); }, [this] { toneFailed(); });
}

void ToneRunner::toneEnded()
{
    if (!m_run.running()) return;
    const int label = m_run.labelIndex();
    if (m_player) m_played[label] = m_player->playedSpan();
    const int tone = m_run.fileNumber();
    const float channel = m_run.channel();
    float peak = 0.0f;
    const bool more = m_run.toneEnded(&peak);
    emit toneFinished(label, tone, channel, peak);
    if (more) {
        playCurrent();
        return;
    }
    m_player.reset();
    // The capture hands over what it took in a little after the server
    // played it: the poller asks again until each channel is proven.
    m_settling = true;
    settle();
}

void ToneRunner::settle()
{
    ToneRun heard = m_run;
    const Outcome o = judge(heard.evaluate());
    // A capture that no longer runs (or never did) has nothing more to tell.
    const bool unproven = o.left == ItemVerdict::NotAvailable || o.right == ItemVerdict::NotAvailable;
    if (unproven && SCListener::sharedListener().isListening()) return;
    m_run.evaluate();
    stopSound();
    emit finished(o);
}

void ToneRunner::toneFailed()
{
    if (!m_underWay) return;
    stop();
    emit soundFailed();
}
