// The audio items when the sound server stops answering mid-item (stopped,
// not gone): the items are not available, with a trace line, never failed,
// and the server is asked again at the next use. The program runs a sound
// server of its own and stops that one, by its id; it is let go on and ended
// at the end.
#include "autotests/support/OwnSoundServerFixture.h"
#include "platform/Platform.h"
#include "platform/sim/SimAudio.h"
#include "tests/audio_camera/HeadphoneViewController.h"
#include "tests/audio_camera/MicrophoneAndSpeakerViewController.h"
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

class SoundServerStoppedTest : public OwnSoundServerFixture {};

}   // namespace

TEST_F(SoundServerStoppedTest, ItemsAreNotAvailableWhenTheServerStopsAnsweringMidItem)
{
    auto *p = open<MicrophoneAndSpeakerViewController>();
    int tonesPlayed = 0;
    QObject::connect(&p->runner(), &ToneRunner::toneFinished, p, [&tonesPlayed] { ++tonesPlayed; });
    p->StartButtonPressed();
    // Sound flows: a tone has played out through the server.
    ASSERT_TRUE(waitFor([&] { return tonesPlayed > 0; }));
    ASSERT_TRUE(s_sound.stop());

    ASSERT_TRUE(waitFor([&] { return !p->testing(); }));
    for (const char *k : {"Microphone", "LeftSpeaker", "RightSpeaker"}) EXPECT_EQ(row(k), -2) << k;
    EXPECT_EQ(
        traceLines(QStringLiteral("Microphone And Speaker not available: the sound server cannot be reached any more"))
            .size(),
        1);
    page.reset();

    // The next use asks the server again, which still does not answer.
    ASSERT_NO_FATAL_FAILURE(
        headphoneIsNotAvailable(QStringLiteral("Headphone not available: no sound server can be reached")));
    dynamic_cast<SimAudioOutput *>(Platform::find<AudioOutput>())->setHeadphonesPlugged(false);

    // What the service received: not available, never a failure.
    using Sent = QList<QPair<int, int>>;
    EXPECT_TRUE(waitFor([] { return results().size() >= 4; }));
    Sent sent = results();
    std::sort(sent.begin(), sent.end());
    // Microphone 1004, left and right speaker 1005 and 1006, headphones 1007.
    EXPECT_EQ(sent, (Sent{{1004, -2}, {1005, -2}, {1006, -2}, {1007, -2}}));
}
