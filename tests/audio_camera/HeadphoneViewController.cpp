/*
 * Runs the headphone tone test. The start hook waits for usable sound, then detectHeadphone checks
 * the output route. It asks the operator once per start to plug in headphones, then polls after
 * OK. Once headphones are found, FrequencyButtonPressed sets the master volume through m_route and
 * starts the ToneRunner. The runner's signals update the TonePanel, and runFinished turns its
 * outcome into Done, Fail or a not-proven step. A meter copies the microphone peak to the panel
 * for the page's whole life, and stopMeasurement ends the step helper, the poller and the runner
 * together.
 */
#include "tests/audio_camera/HeadphoneViewController.h"
#include "core/base/Alerts.h"
#include "core/base/AppDelegate.h"
#include "core/base/Localized.h"
#include "tests/audio_camera/SCListener.h"
#include "tests/audio_camera/TonePanel.h"
#include "tests/common/ItemPageRegistry.h"
#include <QLabel>
#include <QVBoxLayout>

ITEM_PAGE(HeadphoneViewController, 50)

ItemSpec HeadphoneViewController::itemSpec()
{
    return {.keys = {QStringLiteral("Headphone")},
            .logName = QStringLiteral("Headphone"),
            .titleKey = QStringLiteral("Headphone")};
}

// Each channel needs 3 tones of 5 hits within the runner's tolerance of 100.0. The meter gets 50
// ticks and the re-detect poller 500; the poller starts only after OK on the plug-in sheet.
HeadphoneViewController::HeadphoneViewController(QWidget *parent)
    : ItemPage(itemSpec(), parent),
      m_runner({.continueHit = 5, .passFrequencyCount = 3, .tolerantRange = 100.0}, makeTicks(50)),
      m_meter(makeTicks(50)),
      m_redetect(makeTicks(500))
{
    auto *layout = new QVBoxLayout(contentArea());
    m_hint = new QLabel(Localized::text(QStringLiteral("Headphone_Hint")), contentArea());
    m_hint->setObjectName(QStringLiteral("HintLabel"));
    m_hint->setWordWrap(true);
    m_hint->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_hint);
    m_panel = new TonePanel(contentArea());
    layout->addWidget(m_panel);
    layout->addStretch(1);

    // Sound that went to the speakers is no proof of the headphones.
    m_runner.setReadingGuard([] { return AudioRoute::isHeadphones(); });
    connect(&m_runner, &ToneRunner::toneStarted, this,
            [this](int label) { m_panel->showTesting(label, QStringLiteral("testing")); });
    connect(&m_runner, &ToneRunner::toneFinished, this,
            [this](int label, int, float, float peak) { m_panel->showPeak(label, peak); });
    connect(&m_runner, &ToneRunner::finished, this, [this](const ToneRunner::Outcome &o) { runFinished(o); });
    connect(&m_runner, &ToneRunner::soundFailed, this, [this] { m_steps.soundLost(); });

    session().setHooks({.start =
                            [this] {
                                // Re-armed on every start so each start may show the plug-in sheet
                                // once; detectHeadphone clears it when the sheet goes up.
                                m_showAlert = true;
                                m_steps.startWhenSoundUsable([this] { detectHeadphone(); });
                            },
                        .stop = [this] { stopMeasurement(); },
                        .reset = [this] { m_panel->setTones(AppDelegate::shared().TestTonesKey); },
                        .stopOwnTimers =
                            [this] {
                                // Measurement stops first and the route is restored last, so the
                                // output volume goes back only after the tones have stopped.
                                stopMeasurement();
                                Alerts::endSheets(this);
                                m_route.restore();
                            },
                        // A run under way is judged on what was proven by then;
                        // without one the time-out fails the item.
                        .verdictAtTimeOut =
                            [this] {
                                // For example, if the countdown ends while the plug-in sheet is
                                // still open, the runner never started, so the verdict is Fail.
                                if (!m_runner.running()) return ItemVerdict::Fail;
                                // judged also zeroes the level meter and writes the evaluation
                                // trace lines, as it does for a finished run.
                                const ItemVerdict v = judged(m_runner.judgeSoFar());
                                // Only traced: the NotAvailable verdict is still returned as it
                                // is.
                                if (v == ItemVerdict::NotAvailable) m_steps.traceNotProven(logName());
                                return v;
                            },
                        // Auto-run turned off: tones and capture stop; the
                        // countdown runs on, so a test under way ends by its time-out.
                        .runEnded =
                            [this] {
                                // Only the runner and the meter are stopped; the step helper and
                                // the re-detect poller are left as they are.
                                m_runner.stop();
                                m_panel->setLevel(0.0f);
                            }});
    // The meter runs from construction on; setVoiceImage does nothing while the listener is idle.
    m_meter->start([this] { setVoiceImage(); });
}

// Shared by the finished signal and the time-out hook. It combines the two channel verdicts with
// bothChannels after zeroing the meter and logging each trace line at warning level.
ItemVerdict HeadphoneViewController::judged(const ToneRunner::Outcome &o)
{
    m_panel->setLevel(0.0f);
    for (const QString &line : o.evaluation.traceLines) audioTrace(line, LogLevelWarning);
    return ToneItemSteps::bothChannels(o.left, o.right);
}

void HeadphoneViewController::runFinished(const ToneRunner::Outcome &o)
{
    // Pass and Fail conclude through the page's own buttons; any other verdict, such as
    // NotAvailable, goes to the step helper's notProven and gives no result.
    switch (judged(o)) {
    case ItemVerdict::Pass: DoneButtonPressed(); break;
    case ItemVerdict::Fail: FailButtonPressed(); break;
    default: m_steps.notProven(); break;
    }
}

void HeadphoneViewController::detectHeadphone()
{
    // A poller tick that arrives after the test has stopped ends the poller here.
    if (!testing()) {
        m_redetect->stop();
        return;
    }
    // The poller is stopped before the tones start, because another tick would reach
    // FrequencyButtonPressed again, and that call stops a measurement once the listener is
    // listening.
    if (AudioRoute::isHeadphones()) {
        m_redetect->stop();
        FrequencyButtonPressed();
        return;
    }
    if (!m_showAlert) return;   // the re-detect poller looks again
    m_showAlert = false;   // one sheet per start
    Alerts::beginSheet(this,
                       {Localized::text(QStringLiteral("ALERT_Insert_Headphone")),
                        {},
                        {Localized::text(QStringLiteral("OK")), Localized::text(QStringLiteral("Skip"))},
                        true},
                       [this](int answer) {
                           // Skip stops the item if it is still under test, then moves on in
                           // either case.
                           if (answer == Alerts::SecondButton) {
                               if (testing()) StartButtonPressed();
                               session().moveOn();
                           } else if (answer == Alerts::FirstButton && testing()) {
                               startAutoRun();   // the countdown starts over
                               // From here each poller tick re-enters detectHeadphone, which
                               // returns quietly until the route reads headphones or the test
                               // stops.
                               m_redetect->start([this] { detectHeadphone(); });
                           }
                       });
}

// Works as a toggle: a call while the listener runs stops the measurement. Otherwise the master
// volume is set to VOLUME (0.8), and the route's answer goes to m_steps, which calls back
// startTones.
void HeadphoneViewController::FrequencyButtonPressed()
{
    if (SCListener::sharedListener().isListening()) {
        stopMeasurement();
        return;
    }
    m_steps.startTones(m_route.setMasterVolume(VOLUME), [this] { startTones(); });
}

// The panel is reloaded from TestTonesKey right before the run, so it shows the tone set in force
// at that moment.
void HeadphoneViewController::startTones()
{
    m_panel->setTones(AppDelegate::shared().TestTonesKey);
    m_runner.start();
}

// Also stops the re-detect poller, so stopping or leaving the item ends the wait for a plug.
void HeadphoneViewController::stopMeasurement()
{
    m_steps.cancel();
    m_redetect->stop();
    m_runner.stop();
    m_panel->setLevel(0.0f);
}

// Meter tick: the peak power is scaled by 50, so 0.02 gives a level of 1.0. While the listener is
// idle the last level set stays.
void HeadphoneViewController::setVoiceImage()
{
    SCListener &l = SCListener::sharedListener();
    if (!l.isListening()) return;
    m_panel->setLevel(l.peakPower() * 50.0f);
}
