/*
 * A listening item the operator judges. On start the page requires the internal speakers, sets the
 * master volume and plays one WAV file from the test tones directory. It then enables Pass and
 * Fail buttons, which conclude the item through DoneButtonPressed or FailButtonPressed. Stopping
 * drops the player and disables the buttons; stopOwnTimers also ends any sheets and restores the
 * route's volume. A time-out fails the item unless the row is NotAvailable.
 */
#include "tests/audio_camera/MusicPlayTestViewController.h"
#include "core/base/Alerts.h"
#include "core/base/AppDelegate.h"
#include "core/base/Localized.h"
#include "tests/common/ItemPageRegistry.h"
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ITEM_PAGE(MusicPlayTestViewController, 270)

namespace {
// Buttons start disabled and setJudging switches them. The object name is the key plus "Button",
// so MusicPlayPass gives MusicPlayPassButton.
QPushButton *judgeButton(const QString &key, const char *colour, QWidget *parent)
{
    auto *b = new QPushButton(Localized::text(key), parent);
    b->setObjectName(key + QLatin1String("Button"));
    b->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: white; font-weight: bold;"
                                    " font-size: 30pt; border: none; border-radius: 3px; padding: 6px 24px; }"
                                    "QPushButton:disabled { background-color: #d0d0d0; color: #f4f4f4; }")
                         .arg(QLatin1String(colour)));
    b->setEnabled(false);
    return b;
}
}   // namespace

ItemSpec MusicPlayTestViewController::itemSpec()
{
    return {.keys = {QStringLiteral("MusicPlay")},
            .logName = QStringLiteral("Music Play"),
            .titleKey = QStringLiteral("MusicPlay_Tab_Title"),
            .swipe = Swipe::None,
            .stopStatus = StopStatus::FromRowNoNotAvailable};
}

MusicPlayTestViewController::MusicPlayTestViewController(QWidget *parent) : ItemPage(itemSpec(), parent)
{
    auto *layout = new QVBoxLayout(contentArea());
    m_hint = new QLabel(Localized::text(QStringLiteral("Play_Music_Hint")), contentArea());
    m_hint->setObjectName(QStringLiteral("HintLabel"));
    m_hint->setWordWrap(true);
    m_hint->setAlignment(Qt::AlignCenter);
    // Stretches of 1 above and 2 below place the hint and buttons above the middle.
    layout->addStretch(1);
    layout->addWidget(m_hint);
    auto *buttons = new QHBoxLayout();
    m_pass = judgeButton(QStringLiteral("MusicPlayPass"), "#8fe295", contentArea());
    m_fail = judgeButton(QStringLiteral("MusicPlayFail"), "#f98172", contentArea());
    buttons->addStretch(1);
    buttons->addWidget(m_pass);
    buttons->addWidget(m_fail);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    layout->addStretch(2);
    connect(m_pass, &QPushButton::clicked, this, [this] { MusicPassButtonPressed(); });
    connect(m_fail, &QPushButton::clicked, this, [this] { MusicFailButtonPressed(); });

    session().setHooks({.start =
                            [this] {
                                detectHeadphone();
                                // Judging is enabled on every start, whichever way detectHeadphone
                                // went.
                                setJudging(true);
                            },
                        .stop =
                            [this] {
                                stop();
                                setJudging(false);
                            },
                        .reset = [this] { setJudging(false); },
                        .stopOwnTimers =
                            [this] {
                                // The player is dropped first and the route's volume restored
                                // last.
                                stop();
                                Alerts::endSheets(this);
                                m_route.restore();
                            },
                        .timeOut =
                            [this] {
                                // A not-available row stays as it is.
                                if (session().port().rowStatus() != ItemStatus::NotAvailable) MusicFailButtonPressed();
                            }});
}

void MusicPlayTestViewController::setJudging(bool on)
{
    m_pass->setEnabled(on);
    m_fail->setEnabled(on);
}

void MusicPlayTestViewController::detectHeadphone()
{
    if (AudioRoute::isInternalSpeaker()) {
        audioTrace(QStringLiteral("Recognized as internal speakers"), LogLevelInfo);
        m_route.setMasterVolume(VOLUME);
        play();
        return;
    }
    Alerts::beginSheet(this,
                       {Localized::text(QStringLiteral("ALERT_Remove_Headphone")),
                        {},
                        {Localized::text(QStringLiteral("OK")), Localized::text(QStringLiteral("Skip"))},
                        true},
                       [this](int answer) {
                           // OK while testing checks the route again at once; with headphones
                           // still in, the sheet shows again.
                           if (answer == Alerts::FirstButton && testing()) detectHeadphone();
                           else if (answer == Alerts::SecondButton) {
                               // Skip stops the item if it is under test, then moves on in either
                               // case.
                               if (testing()) StartButtonPressed();
                               session().moveOn();
                           }
                       });
}

void MusicPlayTestViewController::play()
{
    // Any earlier player is dropped first, so the page holds at most the newest one.
    m_player.reset();
    AudioOutput *out = AudioRoute::output();
    QFile file(AppDelegate::shared().testTonesParentDirectory + QStringLiteral("/music_play_test.wav"));
    // No file, no sound, no message: the operator judges what is heard.
    if (!out || !file.open(QIODevice::ReadOnly)) return;
    // The player lives in m_player until stop or the next play drops it.
    m_player = out->play(file.readAll(), 0.0f, this, [] {}, {});
}

void MusicPlayTestViewController::stop() { m_player.reset(); }

void MusicPlayTestViewController::MusicPassButtonPressed()
{
    // Both judge buttons act only while testing() holds; clicks at other times do nothing.
    if (testing()) DoneButtonPressed();
}

void MusicPlayTestViewController::MusicFailButtonPressed()
{
    if (testing()) FailButtonPressed();
}
