// The audio items when the sound server goes away after its first use: the
// items tested later are not available, with a trace line, never failed.
// The program runs a sound server of its own and ends that one, by its id,
// halfway through.
#include "autotests/support/OwnSoundServerFixture.h"
#include "platform/Platform.h"
#include "platform/sim/SimAudio.h"
#include "tests/audio_camera/HeadphoneViewController.h"
#include "tests/audio_camera/MicrophoneAndSpeakerViewController.h"
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

class SoundServerGoneTest : public OwnSoundServerFixture {
protected:
    static bool decided(const QList<const char *> &keys)
    {
        for (const char *k : keys)
            if (row(k) == -1) return false;
        return true;
    }
};

}   // namespace

TEST_F(SoundServerGoneTest, ItemsTestedAfterItEndedAreNotAvailableAndTheEarlierPassesStand)
{
    const QList<const char *> group{"Microphone", "LeftSpeaker", "RightSpeaker"};
    auto *p = open<MicrophoneAndSpeakerViewController>();
    p->StartButtonPressed();
    ASSERT_TRUE(waitFor([&] { return decided(group); }));
    for (const char *k : group) ASSERT_EQ(row(k), 1) << "the first use passes: " << k;
    page.reset();

    s_sound.end();
    ASSERT_FALSE(s_sound.running());

    // Sound was usable a moment ago; now no tone can be played.
    ASSERT_NO_FATAL_FAILURE(headphoneIsNotAvailable(
        QStringLiteral("Headphone not available: the sound server cannot be reached any more")));

    // Tested again, the group finds no server at its start.
    p = open<MicrophoneAndSpeakerViewController>();
    p->StartButtonPressed();
    ASSERT_TRUE(waitFor([&] { return !p->testing(); }));
    for (const char *k : group) EXPECT_EQ(row(k), -2) << k;
    EXPECT_EQ(traceLines(QStringLiteral("Microphone And Speaker not available: no sound server can be reached")).size(),
              1);

    // What the service received: the three passes, then not available, never a failure.
    using Sent = QList<QPair<int, int>>;
    EXPECT_TRUE(waitFor([] { return results().size() >= 7; }));
    const Sent sent = results();
    ASSERT_EQ(sent.size(), 7);
    Sent before = sent.mid(0, 3), after = sent.mid(3);
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    // Microphone 1004, left and right speaker 1005 and 1006, headphones 1007.
    EXPECT_EQ(before, (Sent{{1004, 1}, {1005, 1}, {1006, 1}}));
    EXPECT_EQ(after, (Sent{{1004, -2}, {1005, -2}, {1006, -2}, {1007, -2}}));
}
