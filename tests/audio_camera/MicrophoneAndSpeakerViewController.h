#pragma once
// The microphone and both speakers on one page, three rows: with the internal
// speakers as the output, unmuted at volume 0.6 on both channels, the tone set
// plays on the left channel and then on the right while the microphone
// listens; a channel passes with 4 tones of 5 hits each, the speakers with
// their channel, the microphone with either. One exam log holds the peak
// input level of every tone. The output volume is put back when the page is
// left.
#include "tests/audio_camera/AudioRoute.h"
#include "tests/audio_camera/ToneItemSteps.h"
#include "tests/audio_camera/ToneRunner.h"
#include "tests/common/ItemPage.h"
#include <QVariantMap>

class TonePanel;

class MicrophoneAndSpeakerViewController : public ItemPage {
    Q_OBJECT
public:
    static constexpr float LEFT_VOLUME = 0.6f;
    static constexpr float RIGHT_VOLUME = 0.6f;
    static ItemSpec itemSpec();
    explicit MicrophoneAndSpeakerViewController(QWidget *parent = nullptr);

    void detectHeadphone();
    void FrequencyButtonPressed();
    void setVoiceImage();
    void sendTestData();

    TonePanel *panel() const { return m_panel; }
    const ToneRunner &runner() const { return m_runner; }
    QVariantMap LogDictionary() const { return m_logDictionary; }

private:
    bool handOverWhenAllTested();
    void startTones();
    void stopMeasurement();
    void runFinished(const ToneRunner::Outcome &o);
    static QMap<QString, int> rowStatuses();
    void timeOut();

    ToneRunner m_runner;
    AudioRoute m_route;
    TonePanel *m_panel = nullptr;
    std::unique_ptr<TickSource> m_meter;
    QVariantMap m_logDictionary;
    ToneItemSteps m_steps{this};
};
