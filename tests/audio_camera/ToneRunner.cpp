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
    m_heldUp = false;
    SCListener::sharedListener().listen();
    m_run.begin();
    m_poller->start([this] { getFrequency(); });
    playCurrent();
}

void ToneRunner::stop()
{
    m_poller->stop();
    m_player.reset();
    SCListener::sharedListener().stop();
    m_run.abandon();
}

ToneRun::Evaluation ToneRunner::judgeSoFar()
{
    m_poller->stop();
    m_player.reset();
    SCListener::sharedListener().stop();
    return m_run.evaluate();
}

void ToneRunner::getFrequency()
{
    if (!m_run.running()) return;
    SCListener &l = SCListener::sharedListener();
    // Without a capture the tones prove nothing: the run ends as sound that failed.
    if (l.captureLost()) {
        toneFailed();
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
    if (m_player && m_player->heldUp()) m_heldUp = true;
    const int label = m_run.labelIndex();
    const int tone = m_run.fileNumber();
    const float channel = m_run.channel();
    float peak = 0.0f;
    const bool more = m_run.toneEnded(&peak);
    emit toneFinished(label, tone, channel, peak);
    if (more) {
        playCurrent();
        return;
    }
    m_poller->stop();
    m_player.reset();
    SCListener::sharedListener().stop();
    const ToneRun::Evaluation e = m_run.evaluate();
    emit finished(e);
}

void ToneRunner::toneFailed()
{
    if (!m_run.running()) return;
    stop();
    emit soundFailed();
}
