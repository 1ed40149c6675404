/*
 * Runs the microphone-and-speakers tone test for three rows on one page. After usable sound,
 * detectHeadphone insists on the internal speakers. FrequencyButtonPressed then sets both channel
 * volumes and starts the ToneRunner. Each finished tone's peak goes to the panel and into
 * m_logDictionary. MicrophoneSpeakerCheck splits the outcome into per-row results, which the step
 * helper concludes; a concluded Pass or Fail sends the collected log. When the nothingLeftAtAppear
 * hook finds every present row already tested, handOverWhenAllTested resends the log and may move
 * auto-run on instead of testing again.
 */
#include "tests/audio_camera/MicrophoneAndSpeakerViewController.h"
#include "core/base/Alerts.h"
#include "core/base/AppDelegate.h"
#include "core/base/AutoRunControl.h"
#include "core/base/ResultOutbox.h"
#include "core/base/Localized.h"
#include "hardware/getInfo.h"
#include "tests/audio_camera/MicrophoneSpeakerCheck.h"
#include "tests/audio_camera/SCListener.h"
#include "tests/audio_camera/TonePanel.h"
#include "tests/common/ItemPageRegistry.h"
#include <QLabel>
#include <QVBoxLayout>

ITEM_PAGE(MicrophoneAndSpeakerViewController, 40)

// One page reports all three rows; a result hands over while auto-run runs,
// after a pass as after a failure.
ItemSpec MicrophoneAndSpeakerViewController::itemSpec()
{
    // These three keys are the rows this page concludes; any of them absent from the exam is
    // dropped by rowStatuses.
    return {.keys = {QStringLiteral("Microphone"), QStringLiteral("LeftSpeaker"), QStringLiteral("RightSpeaker")},
            .logName = QStringLiteral("Microphone And Speaker"),
            .titleKey = QStringLiteral("Microphone_Tab_Title"),
            .tab = QStringLiteral("MicrophoneAndSpeaker"),
            .afterPass = HandOver::WhenRunning,
            .stopStatus = StopStatus::FromRowNoNotAvailable,
            .monitorMask = KeyDownMask | FlagsChangedMask};
}

// Here a channel needs 4 tones of 5 hits, one more tone than the headphone page asks for.
MicrophoneAndSpeakerViewController::MicrophoneAndSpeakerViewController(QWidget *parent)
    : ItemPage(itemSpec(), parent),
      m_runner({.continueHit = 5, .passFrequencyCount = 4, .tolerantRange = 100.0}, makeTicks(50)),
      m_meter(makeTicks(50))
{
    auto *layout = new QVBoxLayout(contentArea());
    m_panel = new TonePanel(contentArea());
    layout->addWidget(m_panel);
    layout->addStretch(1);

    connect(&m_runner, &ToneRunner::toneStarted, this,
            [this](int label) { m_panel->showTesting(label, Localized::text(QStringLiteral("Frequency_Testing"))); });
    // Each finished tone adds one log entry keyed by channel and tone index. For example, tone 2
    // on the left gives "Left Frequency 2" holding its peak as a double, and a repeated key
    // overwrites the earlier value.
    connect(&m_runner, &ToneRunner::toneFinished, this, [this](int label, int tone, float channel, float peak) {
        m_panel->showPeak(label, peak);
        const QString key =
            channel == ToneRun::Left ? QStringLiteral("Left Frequency %1") : QStringLiteral("Right Frequency %1");
        m_logDictionary.insert(key.arg(tone), double(peak));
    });
    connect(&m_runner, &ToneRunner::finished, this, [this](const ToneRunner::Outcome &o) { runFinished(o); });
    connect(&m_runner, &ToneRunner::soundFailed, this, [this] { m_steps.soundLost(); });
    // Only a Pass or Fail conclusion sends the log; other verdicts send nothing.
    connect(&session(), &ItemSession::concluded, this, [this](ItemVerdict v) {
        if (v == ItemVerdict::Pass || v == ItemVerdict::Fail) sendTestData();
    });

    session().setHooks({.start = [this] { m_steps.startWhenSoundUsable([this] { detectHeadphone(); }); },
                        .stop = [this] { stopMeasurement(); },
                        .reset =
                            [this] {
                                // Cleared on reset so the log holds only the tones of the next
                                // run.
                                m_logDictionary.clear();
                                m_panel->setTones(AppDelegate::shared().TestTonesKey);
                                audioTrace(QStringLiteral("Microphone And Speaker View Will Appear"));
                            },
                        .stopOwnTimers =
                            [this] {
                                stopMeasurement();
                                Alerts::endSheets(this);
                                m_route.restore();
                            },
                        .timeOut = [this] { timeOut(); },
                        // Auto-run turned off: the tones and the capture stop, the item is no longer under test.
                        .runEnded =
                            [this] {
                                if (testing()) StartButtonPressed();
                            },
                        .nothingLeftAtAppear = [this] { return handOverWhenAllTested(); }});
    m_meter->start([this] { setVoiceImage(); });
    // The listener (its pitch detector's tables) is made with the page, not
    // in the moment the test starts.
    SCListener::sharedListener();
}

// Every present row tested when the page appears: the log goes out again and
// auto-run moves on at once, without testing again.
bool MicrophoneAndSpeakerViewController::handOverWhenAllTested()
{
    // Returns true whenever all present rows are tested, even with auto-run off, where it only
    // resends the log. A negative next row leaves the page where it is.
    const AppDelegate &d = AppDelegate::shared();
    if (!MicrophoneSpeakerCheck::allPresentRowsTested(d.allKeys, d.checkKeys)) return false;
    sendTestData();
    if (AutoRunControl::AutoRun().Running()) {
        const int next = MicrophoneSpeakerCheck::rowWhenAllTested(d.allKeys, d.checkKeys);
        if (next >= 0) session().moveOnToRow(next);
    }
    return true;
}

void MicrophoneAndSpeakerViewController::detectHeadphone()
{
    // With the internal speakers already the output, the tones start at once; anything else gets
    // the remove-headphones sheet.
    if (AudioRoute::isInternalSpeaker()) {
        FrequencyButtonPressed();
        return;
    }
    Alerts::beginSheet(this,
                       {Localized::text(QStringLiteral("ALERT_Remove_Headphone")),
                        {},
                        {Localized::text(QStringLiteral("OK")), Localized::text(QStringLiteral("Skip"))},
                        true},
                       [this](int answer) {
                           if (answer == Alerts::SecondButton) {
                               // No result: the item ends and the first untested item after the group shows.
                               if (testing()) StartButtonPressed();
                               const AppDelegate &d = AppDelegate::shared();
                               // rowAfterSkip scans past the group's own rows, so Skip lands after
                               // the group; -1 leaves the page shown.
                               const int next = MicrophoneSpeakerCheck::rowAfterSkip(d.allKeys, d.checkKeys);
                               if (next >= 0) session().moveOnToRow(next);
                           } else if (answer == Alerts::FirstButton && testing()) {
                               // OK checks the route again at once, so with headphones still in
                               // the same sheet comes back; this page has no poller.
                               detectHeadphone();
                           }
                       });
}

void MicrophoneAndSpeakerViewController::FrequencyButtonPressed()
{
    if (SCListener::sharedListener().isListening()) {
        stopMeasurement();
        return;
    }
    // A toggle as on the headphone page, but it sets LEFT_VOLUME and RIGHT_VOLUME (0.6 each) per
    // channel instead of one master volume.
    m_steps.startTones(m_route.setChannelVolumes(LEFT_VOLUME, RIGHT_VOLUME), [this] { startTones(); });
}

void MicrophoneAndSpeakerViewController::startTones()
{
    m_panel->setTones(AppDelegate::shared().TestTonesKey);
    m_runner.start();
}

// Unlike the headphone page, there is no re-detect poller to stop here.
void MicrophoneAndSpeakerViewController::stopMeasurement()
{
    m_steps.cancel();
    m_runner.stop();
    m_panel->setLevel(0.0f);
}

void MicrophoneAndSpeakerViewController::setVoiceImage()
{
    SCListener &l = SCListener::sharedListener();
    if (!l.isListening()) return;
    // Scaled by 25 in all (50 × 0.5): a peak of 0.04 gives a level of 1.0.
    m_panel->setLevel(l.peakPower() * 50.0f * 0.5f);
}

QMap<QString, int> MicrophoneAndSpeakerViewController::rowStatuses()
{
    const AppDelegate &d = AppDelegate::shared();
    QMap<QString, int> rows;
    for (const QString &key : itemSpec().keys) {
        const int row = d.rowOfKey(key);
        if (row >= 0) rows.insert(key, d.rowStatus(row));
    }
    return rows;
}

void MicrophoneAndSpeakerViewController::runFinished(const ToneRunner::Outcome &o)
{
    m_panel->setLevel(0.0f);
    for (const QString &line : o.evaluation.traceLines) audioTrace(line, LogLevelWarning);
    // This may conclude fewer than three rows: absent keys are dropped, and passing rows already
    // at status 1 are left alone.
    m_steps.concludeRows(MicrophoneSpeakerCheck::rowResults(o.left, o.right, rowStatuses()));
}

// The time-out ends a run under way and judges it on what was proven by
// then; with no run under way it fails the three items once each.
void MicrophoneAndSpeakerViewController::timeOut()
{
    // The outcome is read while the runner is still running, before stopMeasurement stops it, and
    // is then concluded as if the run had finished.
    if (m_runner.running()) {
        const ToneRunner::Outcome o = m_runner.judgeSoFar();
        stopMeasurement();
        runFinished(o);
        return;
    }
    // With no run, three Fail rows are concluded straight through the session, not through the
    // step helper.
    stopMeasurement();
    session().concludeRows(MicrophoneSpeakerCheck::timeOutRows());
}

void MicrophoneAndSpeakerViewController::sendTestData()
{
    const AppDelegate &d = AppDelegate::shared();
    // Without deviceInfo the IMEI field carries an empty serial.
    const QString serial = d.deviceInfo ? d.deviceInfo->sysSerialNumber() : QString();
    // The log goes out under this page's item key, and each entry is then traced at warning level
    // as key and value.
    ResultOutbox::shared().enqueue(itemKey(), 15,
                                   MicrophoneSpeakerCheck::examLogParameters(m_logDictionary, serial, d.ExamToken), {});
    for (auto it = m_logDictionary.cbegin(); it != m_logDictionary.cend(); ++it)
        audioTrace(QStringLiteral("Speaker and microphone dict: %1 --- %2").arg(it.key(), it.value().toString()),
                   LogLevelWarning);
}
