#pragma once
// Page tests on a sound server of the program's own, with live clocks: the
// tones really play.
#include "autotests/support/ItemPageFixture.h"
#include "autotests/support/OwnSoundServer.h"
#include "core/app/LaunchInventory.h"
#include "core/base/Settings.h"
#include "platform/Platform.h"
#include "platform/sim/SimAudio.h"
#include "tests/audio_camera/HeadphoneViewController.h"
#include <QTest>
#include <functional>
class OwnSoundServerFixture : public ItemPageFixture {
protected:
    OwnSoundServerFixture() { liveClocks = true; }
    static void SetUpTestSuite()
    {
        s_sound.start();
        ItemPageFixture::SetUpTestSuite();
    }
    static void TearDownTestSuite()
    {
        ItemPageFixture::TearDownTestSuite();
        s_sound.release();
    }
    template <class Page>
    Page *open(const QString &profile = QStringLiteral("macbookpro-intel-touchbar"),
               const QList<int> &items = UiExam::macBookProItems())
    {
        machine(profile, items);
        LaunchInventory::collectTestTones(Settings::instance().resourceDir + QStringLiteral("/tones"));
        return make<Page>();
    }
    // The headphone item with headphones plugged in, on a server that cannot
    // be used: not available at once, with traceLine once. The headphones
    // stay plugged in.
    void headphoneIsNotAvailable(const QString &traceLine)
    {
        auto *h = open<HeadphoneViewController>();
        auto *out = dynamic_cast<SimAudioOutput *>(Platform::find<AudioOutput>());
        ASSERT_TRUE(out);
        out->setHeadphonesPlugged(true);
        h->StartButtonPressed();
        ASSERT_TRUE(waitFor([] { return row("Headphone") != -1; }));
        EXPECT_EQ(row("Headphone"), -2);
        EXPECT_FALSE(h->testing());
        EXPECT_EQ(traceLines(traceLine).size(), 1);
    }
    // The bound only guards against a hang: a run of twelve tones takes some 10 s.
    static bool waitFor(const std::function<bool()> &done) { return QTest::qWaitFor(done, 120000); }

    static inline OwnSoundServer s_sound;
};
