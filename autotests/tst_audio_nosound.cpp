// The audio items on a machine where no sound server can be reached: they
// are not available, with a trace line, and never fail.
#include "autotests/support/ItemPageFixture.h"
#include "tests/audio_camera/HeadphoneViewController.h"
#include "tests/audio_camera/MicrophoneAndSpeakerViewController.h"
#include <gtest/gtest.h>

namespace {

class NoSoundTest : public ItemPageFixture {
protected:
    // A server address where none listens, in place of any the environment gives.
    static void SetUpTestSuite()
    {
        qputenv("PULSE_SERVER", "unix:/nonexistent/corvane-no-sound-server");
        ItemPageFixture::SetUpTestSuite();
    }
};

}   // namespace

TEST_F(NoSoundTest, MicrophoneSpeakersAndHeadphonesAreNotAvailable)
{
    auto *p = open<MicrophoneAndSpeakerViewController>();
    p->StartButtonPressed();
    ASSERT_TRUE(QTest::qWaitFor([] { return row("Microphone") != -1; }, 15000)) << "the item waits for sound";
    for (const char *key : {"Microphone", "LeftSpeaker", "RightSpeaker"}) EXPECT_EQ(row(key), -2) << key;
    EXPECT_FALSE(p->testing());
    EXPECT_EQ(traceLines(QStringLiteral("Microphone And Speaker not available: no sound server can be reached")).size(),
              1);

    auto *h = open<HeadphoneViewController>();
    h->StartButtonPressed();
    ASSERT_TRUE(QTest::qWaitFor([] { return row("Headphone") != -1; }, 15000));
    EXPECT_EQ(row("Headphone"), -2);
    EXPECT_EQ(traceLines(QStringLiteral("Headphone not available: no sound server can be reached")).size(), 1);
    EXPECT_TRUE(Alerts::history().isEmpty()) << "no sheet asks for a change of output";
}
