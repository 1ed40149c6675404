// The audio item pages on the simulated Mac, through the real sound loop:
// tones play into the simulator's own sink of this host's sound server and
// come back from its monitor (scripts/test.sh starts a private server when
// none runs). Results and the exam log are recorded by the stand-in.
#include "autotests/support/ProfileVariant.h"
#include "autotests/support/ItemPageFixture.h"
#include "autotests/support/UiExam.h"
#include "core/app/LaunchInventory.h"
#include "core/base/Localized.h"
#include "core/base/Settings.h"
#include "core/base/TabViewController.h"
#include "core/base/ZevLogSender.h"
#include "platform/Platform.h"
#include "platform/sim/SimAudio.h"
#include "tests/audio_camera/HeadphoneJackViewController.h"
#include "tests/audio_camera/HeadphoneViewController.h"
#include "tests/audio_camera/MicrophoneAndSpeakerViewController.h"
#include "tests/audio_camera/MusicPlayTestViewController.h"
#include "tests/audio_camera/SCListener.h"
#include "tests/audio_camera/TonePanel.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <memory>

namespace {

SimAudioOutput *simOutput() { return dynamic_cast<SimAudioOutput *>(Platform::find<AudioOutput>()); }

class AudioPageTest : public ItemPageFixture {
protected:
    // The sound loop runs in real time.
    AudioPageTest() { liveClocks = true; }
    void SetUp() override
    {
        ItemPageFixture::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(SimSound::sinkAvailable()) << "no sound server with the sink " << SimSound::sinkName().toStdString()
                                               << ": run the tests with scripts/test.sh, which starts one";
    }
    // pactl's answer on the test command's sound server; nullopt when it fails.
    static std::optional<QString> pactl(const QStringList &args)
    {
        QProcess p;
        p.start(QStringLiteral("pactl"), args);
        if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return std::nullopt;
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }
    // The machine, an exam (the MacBook Pro's items unless told), the tone set and the page, shown.
    template <class Page>
    Page *open(const QString &profile = QStringLiteral("macbookpro-intel-touchbar"),
               const QList<int> &items = UiExam::macBookProItems())
    {
        machine(profile, items);
        LaunchInventory::collectTestTones(Settings::instance().resourceDir + QStringLiteral("/tones"));
        EXPECT_EQ(AppDelegate::shared().TestTonesKey, (QList<int>{500, 1000, 2000, 5000, 8000, 12000}));
        auto *p = make<Page>();
        p->resize(1000, 700);
        QTest::qWait(0);
        return p;
    }
    // With CORVANE_SCREENSHOTS set to a folder, the page as it looks now, for a person to check.
    static void snapshot(QWidget *w, const char *name)
    {
        const QString dir = qEnvironmentVariable("CORVANE_SCREENSHOTS");
        if (!dir.isEmpty()) w->grab().save(dir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
    }
    // Exam updates recorded so far: item code -> results in order.
    static QMap<int, QList<int>> updates()
    {
        QMap<int, QList<int>> out;
        for (const auto &[code, result] : results()) out[code] << result;
        return out;
    }
    static QJsonObject microphoneLog(const QJsonObject &request)
    {
        const QJsonValue field = request.value("form").toObject().value("EXAM_LOG_JSON");
        const QJsonArray log =
            field.isArray() ? field.toArray() : QJsonDocument::fromJson(field.toString().toUtf8()).array();
        return log.first().toObject().value("DATA").toArray().first().toObject().value("Microphone_Log").toObject();
    }
    // Waits for a whole run of twelve tones (and some slack).
    static bool waitFor(const std::function<bool()> &done, int ms = 30000) { return QTest::qWaitFor(done, ms); }
};

}   // namespace

TEST_F(AudioPageTest, MicrophoneAndBothSpeakersPassThroughTheSoundLoop)
{
    auto *p = open<MicrophoneAndSpeakerViewController>();
    SimAudioOutput *out = simOutput();
    ASSERT_TRUE(out);
    const quint32 device = out->defaultOutputDevice();
    p->StartButtonPressed();
    EXPECT_TRUE(p->testing());
    EXPECT_FLOAT_EQ(*out->channelVolume(device, 1), 0.6f);
    EXPECT_FALSE(out->muted());
    QTest::qWait(3000);
    snapshot(p, "microphone-running");
    ASSERT_TRUE(waitFor([] { return row("Microphone") != -1 && row("RightSpeaker") != -1; }));
    EXPECT_EQ(row("LeftSpeaker"), 1);
    EXPECT_EQ(row("RightSpeaker"), 1);
    EXPECT_EQ(row("Microphone"), 1);
    EXPECT_FALSE(p->testing());
    EXPECT_FALSE(SCListener::sharedListener().isListening());
    // Every tone's label shows its peak level.
    for (QLabel *l : p->panel()->FreqLabelArray()) EXPECT_TRUE(l->text().contains('.')) << l->text().toStdString();

    ASSERT_TRUE(s_standIn->waitForRequests("/api/app/exam/log/upload", 1));
    const QJsonArray uploads = s_standIn->requests("/api/app/exam/log/upload");
    EXPECT_EQ(uploads.size(), 1);
    const QJsonObject form = uploads.first().toObject().value("form").toObject();
    EXPECT_EQ(form.value("EXAM").toString(), "Microphone and Speaker");
    const QJsonObject levels = microphoneLog(uploads.first().toObject());
    EXPECT_EQ(levels.size(), 12);
    EXPECT_GT(levels.value("Left Frequency 1").toDouble(), 0.02);
    EXPECT_EQ(updates().value(1005), QList<int>{1});

    // Leaving the page puts the volume back as it was found.
    p->hide();
    EXPECT_FLOAT_EQ(*out->channelVolume(device, 1), 0.5f);
    EXPECT_FLOAT_EQ(*out->channelVolume(device, 2), 0.5f);
    EXPECT_FLOAT_EQ(*out->masterVolume(device), 0.5f);
}

TEST_F(AudioPageTest, ADeadRightSpeakerFailsItsRowAndTheLogShowsIt)
{
    ProfileVariant dead(QStringLiteral("macbookpro-intel-touchbar"), QStringLiteral("audio"), [](QJsonObject &a) {
        a.insert("speakers", QJsonObject{{"leftDead", false}, {"rightDead", true}});
    });
    ASSERT_TRUE(dead.ok());
    auto *p = open<MicrophoneAndSpeakerViewController>(dead.path());
    p->StartButtonPressed();
    ASSERT_TRUE(waitFor([] { return row("Microphone") != -1 && row("RightSpeaker") != -1; }));
    EXPECT_EQ(row("LeftSpeaker"), 1);
    EXPECT_EQ(row("RightSpeaker"), 0);
    EXPECT_EQ(row("Microphone"), 1);
    EXPECT_EQ(p->status(), "Failed");
    snapshot(p, "microphone-right-dead");
    ASSERT_TRUE(s_standIn->waitForRequests("/api/app/exam/log/upload", 1));
    const QJsonObject levels = microphoneLog(s_standIn->requests("/api/app/exam/log/upload").first().toObject());
    EXPECT_GT(levels.value("Left Frequency 2").toDouble(), 0.02);
    EXPECT_LT(levels.value("Right Frequency 2").toDouble(), 0.01) << "the dead speaker's tones are not heard";
    ASSERT_TRUE(s_standIn->waitForRequests("/api/app/exam/update", 3));
    const auto u = updates();
    EXPECT_EQ(u.value(1006), QList<int>{0});
    EXPECT_EQ(u.value(1005), QList<int>{1});
    EXPECT_EQ(u.value(1004), QList<int>{1});
}

// A time-out in the middle of a run, before each channel's tones have all
// played, makes each row not available once (nothing proves a failure) and
// ends the run: no later evaluation reports the rows again, and no exam log
// goes out for a run that was not judged.
TEST_F(AudioPageTest, ATimeOutDuringTheTonesReportsEachRowOnce)
{
    AutoRunControl::AutoRun().setRunning(false);
    auto *p = open<MicrophoneAndSpeakerViewController>();
    p->StartButtonPressed();
    QTest::qWait(1500);
    ASSERT_TRUE(p->runner().running());
    for (int i = 0; i < 16; ++i) p->timerFired();
    EXPECT_FALSE(p->runner().running());
    EXPECT_EQ(row("Microphone"), -2);
    EXPECT_EQ(row("LeftSpeaker"), -2);
    EXPECT_EQ(row("RightSpeaker"), -2);
    ASSERT_TRUE(s_standIn->waitForRequests("/api/app/exam/update", 3));
    QTest::qWait(2000);
    const auto u = updates();
    for (const int code : {1004, 1005, 1006}) EXPECT_EQ(u.value(code), QList<int>{-2}) << code;
    EXPECT_EQ(s_standIn->requests("/api/app/exam/log/upload").size(), 0);
}

TEST_F(AudioPageTest, HeadphonesPassAndADeadChannelFails)
{
    for (const bool rightDead : {false, true}) {
        SCOPED_TRACE(rightDead ? "right headphone dead" : "both headphones work");
        ProfileVariant plugged(
            QStringLiteral("macbookpro-intel-touchbar"), QStringLiteral("audio"), [rightDead](QJsonObject &a) {
                a.insert("headphones", QJsonArray{QJsonObject{{"at", 0}, {"plugged", true}}});
                a.insert("headphoneChannels", QJsonObject{{"leftDead", false}, {"rightDead", rightDead}});
            });
        ASSERT_TRUE(plugged.ok());
        auto *p = open<HeadphoneViewController>(plugged.path());
        const quint32 device = simOutput()->defaultOutputDevice();
        p->StartButtonPressed();
        EXPECT_TRUE(Alerts::history().isEmpty()) << "no sheet with headphones plugged in";
        EXPECT_FLOAT_EQ(*simOutput()->masterVolume(device), 0.8f);
        ASSERT_TRUE(waitFor([] { return row("Headphone") != -1; }));
        EXPECT_EQ(row("Headphone"), rightDead ? 0 : 1);
        snapshot(p, rightDead ? "headphone-failed" : "headphone-passed");
        p->hide();
        EXPECT_FLOAT_EQ(*simOutput()->masterVolume(device), 0.5f);
        page.reset();
        s_standIn->reset();
    }
}

// Headphones pulled out during the run: the tones go to the speakers, and
// what the microphone hears then proves nothing about the headphones.
TEST_F(AudioPageTest, UnpluggingTheHeadphonesDuringTheRunFailsIt)
{
    auto *p = open<HeadphoneViewController>();
    simOutput()->setHeadphonesPlugged(true);
    p->StartButtonPressed();
    ASSERT_TRUE(p->runner().running());
    simOutput()->setHeadphonesPlugged(false);
    ASSERT_TRUE(waitFor([] { return row("Headphone") != -1; }));
    EXPECT_EQ(row("Headphone"), 0);
    simOutput()->setHeadphonesPlugged(false);
}

TEST_F(AudioPageTest, HeadphoneJackPassesWhenPluggedAndSkipLeavesNoResult)
{
    // Already plugged in: passes at once.
    auto *p = open<HeadphoneJackViewController>();
    simOutput()->setHeadphonesPlugged(true);
    p->StartButtonPressed();
    EXPECT_EQ(row("HeadphoneJack"), 1);
    EXPECT_EQ(p->JackStatus()->text(), Localized::text("Headphone_Detected"));
    snapshot(p, "jack-passed");
    simOutput()->setHeadphonesPlugged(false);

    // No plug: one sheet; after OK the page looks every 0.3 s and passes on the plug.
    p->StartButtonPressed();
    EXPECT_EQ(row("HeadphoneJack"), -1);
    // The sheet's answer starts the looking.
    ASSERT_TRUE(QTest::qWaitFor([&] { return p->detecting(); }, 60000));
    ASSERT_EQ(Alerts::history().size(), 1);
    EXPECT_EQ(Alerts::history().first().message, Localized::text("ALERT_Insert_Headphone_Jack"));
    QTest::qWait(700);
    EXPECT_EQ(Alerts::history().size(), 1) << "one sheet per start";
    simOutput()->setHeadphonesPlugged(true);
    ASSERT_TRUE(QTest::qWaitFor([] { return row("HeadphoneJack") == 1; }, 60000));
    EXPECT_FALSE(p->detecting());
    simOutput()->setHeadphonesPlugged(false);

    // Skip: no result, the row stays untested.
    Alerts::setResponder([](const AlertSpec &) { return std::optional<int>(Alerts::SecondButton); });
    p->StartButtonPressed();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !p->testing(); }, 60000));
    EXPECT_FALSE(p->detecting());
    EXPECT_EQ(row("HeadphoneJack"), -1);
    ASSERT_TRUE(s_standIn->waitForRequests("/api/app/exam/update", 2));
    QTest::qWait(500);
    EXPECT_EQ(updates().value(1027), (QList<int>{1, 1})) << "the two passes, and nothing for the skip";
}

TEST_F(AudioPageTest, MusicPlaysOnTheSpeakersAndTheOperatorJudges)
{
    // The exam never lists the item: here it does, in the first row.
    AppDelegate &d = AppDelegate::shared();
    d.allKeys = QStringList{"MusicPlay", "separator", "ContactPage", "separator", "WarrantyPage"};
    d.checkKeys = QList<int>{-1, -3, -3, -3, -3};
    auto *p = open<MusicPlayTestViewController>();
    d.allKeys = QStringList{"MusicPlay", "separator", "ContactPage", "separator", "WarrantyPage"};
    d.checkKeys = QList<int>{-1, -3, -3, -3, -3};
    EXPECT_FALSE(p->PassButton()->isEnabled());
    p->MusicPassButtonPressed();   // not testing: nothing
    EXPECT_EQ(row("MusicPlay"), -1);
    p->StartButtonPressed();
    EXPECT_TRUE(p->playing());
    EXPECT_TRUE(p->PassButton()->isEnabled());
    snapshot(p, "music-playing");
    EXPECT_FLOAT_EQ(*simOutput()->masterVolume(simOutput()->defaultOutputDevice()), 0.8f);
    // Leaving during the music and coming back: Start starts again.
    p->hide();
    EXPECT_FALSE(p->playing());
    EXPECT_FLOAT_EQ(*simOutput()->masterVolume(simOutput()->defaultOutputDevice()), 0.5f);
    p->show();
    QTest::qWait(0);
    p->StartButtonPressed();
    EXPECT_TRUE(p->testing());
    EXPECT_TRUE(p->playing());
    p->PassButton()->click();
    EXPECT_EQ(row("MusicPlay"), 1);
    EXPECT_FALSE(p->PassButton()->isEnabled());
    EXPECT_FALSE(p->playing());
}

// The music item's row may be the first row of the list.
TEST_F(AudioPageTest, MusicRowZeroIsSelected)
{
    UiExam::loadMachine();
    AppDelegate &d = AppDelegate::shared();
    d.allKeys = QStringList{"MusicPlay", "separator", "ContactPage", "separator", "WarrantyPage"};
    d.checkKeys = QList<int>{-1, -3, -3, -3, -3};
    d.SelectedRow = 3;
    MusicPlayTestViewController p;
    p.show();
    QTest::qWait(0);
    EXPECT_EQ(d.SelectedRow, 0);
}

// Mute is put back with the volumes when the page is left; Skip on the
// remove-headphones sheet shows the first untested row after the group, not
// the row below the group's last.
TEST_F(AudioPageTest, MicrophoneMuteIsPutBackAndSkipGoesToTheFirstUntestedRowAfterTheGroup)
{
    ProfileVariant muted(QStringLiteral("macbookpro-intel-touchbar"), QStringLiteral("audio"),
                         [](QJsonObject &a) { a.insert("muted", true); });
    ASSERT_TRUE(muted.ok());
    auto *p = open<MicrophoneAndSpeakerViewController>(muted.path());
    SimAudioOutput *out = simOutput();
    ASSERT_TRUE(out);
    EXPECT_TRUE(out->muted());
    p->StartButtonPressed();
    EXPECT_FALSE(out->muted()) << "the tones play unmuted";
    p->StartButtonPressed();
    p->hide();
    EXPECT_TRUE(out->muted()) << "the page left the machine unmuted";

    // The row below the group is done already: Skip passes over it.
    AppDelegate &d = AppDelegate::shared();
    const int below = d.rowOfKey("RightSpeaker") + 2;
    ASSERT_FALSE(d.allKeys.value(below).isEmpty());
    ASSERT_FALSE(d.allKeys.value(below + 2).isEmpty());
    ASSERT_LT(below + 2, d.checkKeys.size() - 2);
    d.setRowStatus(below, 1);
    p->show();
    out->setHeadphonesPlugged(true);
    Alerts::setResponder([](const AlertSpec &) { return std::optional<int>(Alerts::SecondButton); });
    d.TabNumber.reset();
    ZevLogSender::sharedInstance().resetForTesting();
    p->StartButtonPressed();
    ASSERT_TRUE(QTest::qWaitFor([&d] { return d.TabNumber.has_value(); }, 2000));
    // The tab asked for, by its row (the trace line of the row-to-tab lookup).
    const QStringList lookups = ZevLogSender::sharedInstance().queuedLines().filter("rowTitle (");
    ASSERT_EQ(lookups.size(), 1) << lookups.join('\n').toStdString();
    EXPECT_TRUE(lookups.first().contains(QStringLiteral("rowTitle (%1: ").arg(below + 2)))
        << lookups.first().toStdString();
    EXPECT_FALSE(p->testing());
    for (const char *key : {"Microphone", "LeftSpeaker", "RightSpeaker"}) EXPECT_EQ(row(key), -1) << key;
    Alerts::setResponder(nullptr);
    out->setHeadphonesPlugged(false);
}

// Shown again with every row tested while auto-run runs: the log goes out
// once more and auto-run moves on at once, without testing again.
TEST_F(AudioPageTest, MicrophoneWithEveryRowTestedHandsOverAtOnce)
{
    auto *p = open<MicrophoneAndSpeakerViewController>();
    p->hide();
    AppDelegate &d = AppDelegate::shared();
    for (const char *key : {"Microphone", "LeftSpeaker", "RightSpeaker"}) d.setRowStatus(d.rowOfKey(key), 1);
    // The first row after the group, an item not yet tested.
    const int below = d.rowOfKey("RightSpeaker") + 2;
    ASSERT_FALSE(d.allKeys.value(below).isEmpty());
    ASSERT_EQ(d.rowStatus(below), -1);
    d.TabNumber.reset();
    AutoRunControl::AutoRun().setRunning(true);
    ZevLogSender::sharedInstance().resetForTesting();
    p->show();
    QTest::qWait(0);
    EXPECT_FALSE(p->testing());
    EXPECT_FALSE(p->runner().running());
    ASSERT_TRUE(d.TabNumber.has_value());
    const QStringList lookups = ZevLogSender::sharedInstance().queuedLines().filter("rowTitle (");
    ASSERT_EQ(lookups.size(), 1) << lookups.join('\n').toStdString();
    EXPECT_TRUE(lookups.first().contains(QStringLiteral("rowTitle (%1: ").arg(below))) << lookups.first().toStdString();
    AutoRunControl::AutoRun().setRunning(false);
    ASSERT_TRUE(s_standIn->waitForRequests("/api/app/exam/log/upload", 1));
    EXPECT_TRUE(microphoneLog(s_standIn->requests("/api/app/exam/log/upload").first().toObject()).isEmpty());
}

// Auto-run switched off during the tones: the microphone page stops tones and
// capture and is no longer under test; the headphone page stops them too but
// its countdown runs on to the time-out.
TEST_F(AudioPageTest, AutoRunTurnedOffDuringTheTonesStopsThem)
{
    AutoRunControl::AutoRun().setRunning(false);
    auto *p = open<MicrophoneAndSpeakerViewController>();
    simOutput()->setHeadphonesPlugged(false);
    p->StartButtonPressed();
    ASSERT_TRUE(p->runner().running());
    AutoRunControl::AutoRun().setRunning(true);
    EXPECT_TRUE(p->runner().running()) << "a page under test keeps testing when a run starts";
    AutoRunControl::AutoRun().setRunning(false);
    EXPECT_FALSE(p->runner().running());
    EXPECT_FALSE(SCListener::sharedListener().isListening());
    EXPECT_FALSE(p->testing());
    EXPECT_EQ(p->status(), "Start");
    for (const char *key : {"Microphone", "LeftSpeaker", "RightSpeaker"}) EXPECT_EQ(row(key), -1) << key;

    auto *h = open<HeadphoneViewController>();
    simOutput()->setHeadphonesPlugged(true);
    h->StartButtonPressed();
    ASSERT_TRUE(h->runner().running());
    AutoRunControl::AutoRun().setRunning(true);
    AutoRunControl::AutoRun().setRunning(false);
    EXPECT_FALSE(h->runner().running());
    EXPECT_FALSE(SCListener::sharedListener().isListening());
    EXPECT_TRUE(h->testing());
    EXPECT_TRUE(h->timerActive());
    for (int i = 0; i < 16; ++i) h->timerFired();
    EXPECT_EQ(row("Headphone"), 0);
    simOutput()->setHeadphonesPlugged(false);
}

// The profile's "muted" is the machine's state before any page sets one: it
// reaches the sound server's sink by the machine's first use of sound, read
// back from the server itself.
TEST_F(AudioPageTest, TheProfilesMuteReachesTheSink)
{
    const QString sink = SimSound::sinkName();
    // The sink's mute as the server reports it; nullopt when it cannot be read.
    const auto sinkMuted = [&sink]() -> std::optional<bool> {
        QProcess pactl;
        pactl.start(QStringLiteral("pactl"), {QStringLiteral("get-sink-mute"), sink});
        if (!pactl.waitForFinished(30000) || pactl.exitCode() != 0) return std::nullopt;
        const QByteArray said = pactl.readAllStandardOutput().trimmed();
        if (said == "Mute: yes") return true;
        if (said == "Mute: no") return false;
        return std::nullopt;
    };
    for (bool muted : {true, false}) {
        SCOPED_TRACE(muted ? "muted" : "not muted");
        // The sink starts in the other state, so only the profile can change it.
        QProcess::execute(QStringLiteral("pactl"),
                          {QStringLiteral("set-sink-mute"), sink, muted ? QStringLiteral("0") : QStringLiteral("1")});
        ASSERT_EQ(sinkMuted(), !muted);
        ProfileVariant variant(QStringLiteral("macbookpro-intel-touchbar"), QStringLiteral("audio"),
                               [muted](QJsonObject &a) { a.insert("muted", muted); });
        ASSERT_TRUE(variant.ok());
        machine(variant.path());
        SimAudioOutput *out = simOutput();
        ASSERT_TRUE(out);
        QObject context;
        std::optional<bool> usable;
        out->whenUsable(&context, [&usable](bool u) { usable = u; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return usable.has_value(); }, 60000));
        ASSERT_TRUE(*usable);
        EXPECT_TRUE(QTest::qWaitFor([&] { return sinkMuted() == muted; }, 30000));
    }
}

// The server's default output changes during the run (a desktop switching to
// a headset), after a server that switches to new devices made this
// process's sink the default: the tones and the microphone stay on that sink,
// and a healthy machine passes all three rows.
TEST_F(AudioPageTest, ADefaultOutputChangeDuringTheRunMovesNoStream)
{
    const QString sink = SimSound::sinkName();
    const std::optional<QString> before = pactl({QStringLiteral("get-default-sink")});
    ASSERT_TRUE(before);
    const QString other = QStringLiteral("corvane_other_%1").arg(QCoreApplication::applicationPid());
    const std::optional<QString> module = pactl(
        {QStringLiteral("load-module"), QStringLiteral("module-null-sink"), QStringLiteral("sink_name=") + other});
    ASSERT_TRUE(module);
    // The server as it was found, whatever the outcome.
    const std::shared_ptr<void> restore(nullptr, [&](void *) {
        pactl({QStringLiteral("set-default-sink"), *before});
        pactl({QStringLiteral("unload-module"), *module});
    });
    ASSERT_TRUE(pactl({QStringLiteral("set-default-sink"), sink}));

    auto *p = open<MicrophoneAndSpeakerViewController>();
    p->StartButtonPressed();
    // The microphone hears the first tone: both streams are open.
    ASSERT_TRUE(waitFor([] { return SCListener::sharedListener().storedBytes() > 0; }));
    ASSERT_TRUE(pactl({QStringLiteral("set-default-sink"), other}));
    ASSERT_TRUE(waitFor([] { return row("Microphone") != -1 && row("RightSpeaker") != -1; }));
    EXPECT_EQ(row("LeftSpeaker"), 1);
    EXPECT_EQ(row("RightSpeaker"), 1);
    EXPECT_EQ(row("Microphone"), 1);
}

// Another Corvane process on the same server plays each left tone together
// with this one's: with this machine's left speaker dead, none of it reaches
// this machine's microphone.
TEST_F(AudioPageTest, AnotherProcesssTonesAreNotHeard)
{
    QProcess other;
    other.start(QCoreApplication::applicationDirPath() + QStringLiteral("/corvane_soundchild"),
                {Settings::instance().resourceDir});
    ASSERT_TRUE(other.waitForStarted(30000));
    QStringList said;
    const auto hear = [&] {
        while (other.canReadLine()) said << QString::fromUtf8(other.readLine()).trimmed();
    };
    ASSERT_TRUE(waitFor(
        [&] {
            hear();
            return !said.isEmpty();
        },
        60000));
    ASSERT_EQ(said.takeFirst(), QStringLiteral("ready"));

    ProfileVariant dead(QStringLiteral("macbookpro-intel-touchbar"), QStringLiteral("audio"), [](QJsonObject &a) {
        a.insert("speakers", QJsonObject{{"leftDead", true}, {"rightDead", false}});
    });
    ASSERT_TRUE(dead.ok());
    auto *p = open<MicrophoneAndSpeakerViewController>(dead.path());
    const QString tones = Settings::instance().resourceDir + QStringLiteral("/tones/");
    int sent = 0;
    QObject::connect(&p->runner(), &ToneRunner::toneStarted, &other, [&] {
        const ToneRun &run = p->runner().run();
        if (run.channel() != ToneRun::Left) return;
        other.write((tones + QString::number(run.tone(run.fileNumber())) + QStringLiteral(".wav -1\n")).toUtf8());
        ++sent;
    });
    p->StartButtonPressed();
    ASSERT_TRUE(waitFor([] { return row("Microphone") != -1 && row("RightSpeaker") != -1; }));
    EXPECT_EQ(row("LeftSpeaker"), 0);
    EXPECT_EQ(row("RightSpeaker"), 1);
    EXPECT_EQ(row("Microphone"), 1);

    // The other process did play every left tone.
    EXPECT_EQ(sent, 6);
    EXPECT_TRUE(waitFor([&] {
        hear();
        return said.size() >= sent;
    }));
    EXPECT_EQ(said, QStringList(sent, QStringLiteral("played")));
    other.closeWriteChannel();
    EXPECT_TRUE(other.waitForFinished(30000));
}
