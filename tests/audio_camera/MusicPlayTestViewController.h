#pragma once
// The music play item: with the internal speakers as the output (the operator
// is asked to remove headphones otherwise), unmuted at volume 0.8, the music
// file plays once and the operator judges it with Pass or Fail. The output
// volume is put back when the page is left.
#include "platform/AudioOutput.h"
#include "tests/audio_camera/AudioRoute.h"
#include "tests/common/ItemPage.h"
#include <memory>

class QLabel;
class QPushButton;

class MusicPlayTestViewController : public ItemPage {
    Q_OBJECT
public:
    static constexpr float VOLUME = 0.8f;
    static ItemSpec itemSpec();
    explicit MusicPlayTestViewController(QWidget *parent = nullptr);

    void detectHeadphone();
    void MusicPassButtonPressed();
    void MusicFailButtonPressed();
    QPushButton *PassButton() const { return m_pass; }
    QPushButton *FailButton() const { return m_fail; }
    bool playing() const { return m_player && m_player->isPlaying(); }

private:
    void play();
    void stop();
    void setJudging(bool on);

    AudioRoute m_route;
    std::unique_ptr<AudioPlayback> m_player;
    QLabel *m_hint = nullptr;
    QPushButton *m_pass = nullptr;
    QPushButton *m_fail = nullptr;
};
