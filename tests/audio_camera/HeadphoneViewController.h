#pragma once
// The headphone item: once the output's data source is headphones (the
// operator is asked to plug them in, then the page looks again every 0.5 s),
// the output is unmuted at volume 0.8 and the tone set plays on the left
// channel, then on the right, while the microphone listens; each channel
// needs 3 tones of 5 hits each. Readings taken while the headphones are out
// count for nothing. The output volume is put back when the page is left.
#include "tests/audio_camera/AudioRoute.h"
#include "tests/audio_camera/ToneItemSteps.h"
#include "tests/audio_camera/ToneRunner.h"
#include "tests/common/ItemPage.h"

class QLabel;
class TonePanel;

class HeadphoneViewController : public ItemPage {
    Q_OBJECT
public:
    static constexpr float VOLUME = 0.8f;
    static ItemSpec itemSpec();
    explicit HeadphoneViewController(QWidget *parent = nullptr);

    void detectHeadphone();
    void FrequencyButtonPressed();
    void setVoiceImage();

    TonePanel *panel() const { return m_panel; }
    const ToneRunner &runner() const { return m_runner; }
    bool redetecting() const { return m_redetect->active(); }

private:
    ItemVerdict judged(const ToneRunner::Outcome &o);
    void runFinished(const ToneRunner::Outcome &o);
    void startTones();
    void stopMeasurement();

    ToneRunner m_runner;
    AudioRoute m_route;
    TonePanel *m_panel = nullptr;
    QLabel *m_hint = nullptr;
    std::unique_ptr<TickSource> m_meter;
    std::unique_ptr<TickSource> m_redetect;
    bool m_showAlert = true;
    ToneItemSteps m_steps{this};
};
