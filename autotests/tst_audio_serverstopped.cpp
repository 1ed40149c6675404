// The audio items when the sound server stops answering mid-item (stopped,
// not gone): the items are not available, with a trace line, never failed,
// and the server is asked again at the next use, so that sound comes back
// with its server (continued, or a new one on the same socket). A process's
// quit unloads its own sink and leaves no process behind. The program runs a
// sound server of its own and stops, ends or starts only that one, by its id.
#include "autotests/support/OwnSoundServerFixture.h"
#include "autotests/support/ProfileVariant.h"
#include "core/base/Settings.h"
#include "platform/Platform.h"
#include "platform/sim/SimAudio.h"
#include "tests/audio_camera/HeadphoneViewController.h"
#include "tests/audio_camera/MicrophoneAndSpeakerViewController.h"
#include "tests/audio_camera/SCListener.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class SoundServerStoppedTest : public OwnSoundServerFixture {
protected:
    // Each test starts with the server answering: an earlier one may have left it stopped.
    void SetUp() override
    {
        OwnSoundServerFixture::SetUp();
        ASSERT_TRUE(s_sound.resume());
    }
    static constexpr const char *kGroup[] = {"Microphone", "LeftSpeaker", "RightSpeaker"};
    // The microphone-and-speakers item from its start to its end; during()
    // runs once its first tone has played out.
    void runGroup(const std::function<void()> &during = {}) { runItem<MicrophoneAndSpeakerViewController>(during); }
    // The headphone item the same way, with headphones plugged in (unplugged after).
    void runHeadphone(const std::function<void()> &during = {})
    {
        auto *out = dynamic_cast<SimAudioOutput *>(Platform::find<AudioOutput>());
        ASSERT_TRUE(out);
        out->setHeadphonesPlugged(true);
        runItem<HeadphoneViewController>(during);
        out->setHeadphonesPlugged(false);
    }
    template <class Page> void runItem(const std::function<void()> &during)
    {
        auto *p = open<Page>();
        int tonesPlayed = 0;
        QObject::connect(&p->runner(), &ToneRunner::toneFinished, p, [&tonesPlayed] { ++tonesPlayed; });
        p->StartButtonPressed();
        if (during) {
            ASSERT_TRUE(waitFor([&] { return tonesPlayed > 0; }));
            during();
        }
        ASSERT_TRUE(waitFor([&] { return !p->testing(); }));
        page.reset();
    }
    // The modules of the test's server that hold the named sink.
    static QStringList modulesOf(const QString &sink)
    {
        const std::optional<QString> modules =
            s_sound.pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("modules")});
        EXPECT_TRUE(modules) << "the test's server does not answer";
        QStringList out;
        for (const QString &line : modules.value_or(QString()).split(QLatin1Char('\n')))
            if (line.split(QRegularExpression(QStringLiteral("\\s+"))).contains(QStringLiteral("sink_name=") + sink))
                out << line;
        return out;
    }
    // The processes whose parent is the given one.
    static QList<pid_t> childrenOf(pid_t parent)
    {
        QList<pid_t> out;
        for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            bool number = false;
            const pid_t pid = pid_t(entry.toInt(&number));
            if (!number) continue;
            QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
            if (!stat.open(QIODevice::ReadOnly)) continue;
            // "pid (name) state ppid ...": the name may hold anything but ends at the last ')'.
            const QByteArray text = stat.readAll();
            const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
            if (fields.size() > 1 && fields[1].toInt() == parent) out << pid;
        }
        return out;
    }
};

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

// Sound comes back with its server. An item that finds the server stopped or
// gone is not available, and so is any use while it stays away (as the
// volumes put back at the item's end); once the server is back (continued,
// or a new one on the same socket) the next item has sound again.
TEST_F(SoundServerStoppedTest, ALaterItemHasSoundOnceTheServerIsBack)
{
    enum class Away { Stopped, Killed };
    enum class When { BeforeTheItem, WhileItsTonesPlay };
    const struct {
        const char *name;
        Away away;
        When when;
    } cases[] = {
        {"stopped before the item, then continued", Away::Stopped, When::BeforeTheItem},
        {"stopped while the tones play, then continued", Away::Stopped, When::WhileItsTonesPlay},
        {"killed before the item, then a new server", Away::Killed, When::BeforeTheItem},
        {"killed while the tones play, then a new server", Away::Killed, When::WhileItsTonesPlay},
    };
    // Sound is usable at the start: the server has offered this program's sink.
    ASSERT_NO_FATAL_FAILURE(runGroup());
    for (const char *k : kGroup) ASSERT_EQ(row(k), 1) << "the first use passes: " << k;

    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto goAway = [&c] {
            if (c.away == Away::Stopped) {
                ASSERT_TRUE(s_sound.stop());
            } else {
                s_sound.end();
            }
        };
        if (c.when == When::BeforeTheItem) { ASSERT_NO_FATAL_FAILURE(goAway()); }
        ASSERT_NO_FATAL_FAILURE(runGroup(c.when == When::WhileItsTonesPlay ? goAway : std::function<void()>()));
        for (const char *k : kGroup) EXPECT_EQ(row(k), -2) << k;
        // Asked while the server is still away, there is no sound.
        EXPECT_FALSE(SimSound::sinkAvailable());

        if (c.away == Away::Stopped) {
            ASSERT_TRUE(s_sound.resume());
        } else {
            ASSERT_TRUE(s_sound.launch()) << "no new server on the same socket";
        }
        ASSERT_NO_FATAL_FAILURE(runGroup());
        for (const char *k : kGroup) EXPECT_EQ(row(k), 1) << "once the server is back: " << k;
    }
}

// A healthy machine passes while its tones can be heard through the server,
// whatever the server did between the items or during the tones: a row fails
// only on captured sound that lacks its tone.
TEST_F(SoundServerStoppedTest, AHealthyMachinePassesWhileItsTonesCanBeHeard)
{
    enum class What { NewServerBetweenItems, CaptureStreamEnded, RepeatedStalls };
    const struct {
        const char *name;
        What what;
        bool headphone;
    } cases[] = {
        {"killed between two items, a new server on the same socket at once", What::NewServerBetweenItems, false},
        {"the same before the headphone item", What::NewServerBetweenItems, true},
        {"the server ends the capture's stream during the tones", What::CaptureStreamEnded, false},
        {"the server stops 0.4 s of every second during the tones", What::RepeatedStalls, false},
        {"the same during the headphone item's tones", What::RepeatedStalls, true},
    };
    ASSERT_NO_FATAL_FAILURE(runGroup());
    for (const char *k : kGroup) ASSERT_EQ(row(k), 1) << "the first use passes: " << k;

    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTimer stalls;
        bool stopped = false;
        // Stopped for 0.4 s, then answering for 0.6 s, again and again.
        QObject::connect(&stalls, &QTimer::timeout, [&] {
            stopped = !stopped;
            EXPECT_TRUE(stopped ? s_sound.stop() : s_sound.resume());
            stalls.start(stopped ? 400 : 600);
        });
        std::function<void()> during;
        if (c.what == What::NewServerBetweenItems) {
            // Sound was usable a moment ago: the server answered that it has our sink.
            ASSERT_TRUE(SimSound::sinkAvailable());
            s_sound.end();
            ASSERT_TRUE(s_sound.launch()) << "no new server on the same socket";
        } else if (c.what == What::CaptureStreamEnded) {
            during = [] {
                // Every capture on the test's server is this program's.
                EXPECT_EQ(s_sound.endCaptures(), std::optional<int>(1));
            };
        } else {
            during = [&stalls] { stalls.start(0); };
        }
        if (c.headphone) {
            ASSERT_NO_FATAL_FAILURE(runHeadphone(during));
        } else {
            ASSERT_NO_FATAL_FAILURE(runGroup(during));
        }
        stalls.stop();
        ASSERT_TRUE(s_sound.resume());
        if (c.what != What::RepeatedStalls) {
            for (const char *k : c.headphone ? QList<const char *>{"Headphone"}
                                             : QList<const char *>(std::begin(kGroup), std::end(kGroup)))
                EXPECT_EQ(row(k), 1) << k;
            continue;
        }
        // The stalls stretch the run past the countdown: a channel heard to
        // pass by then passes (the left one, played out long before, with the
        // microphone); what was not is not available, never failed.
        if (c.headphone) {
            EXPECT_TRUE(row("Headphone") == 1 || row("Headphone") == -2) << row("Headphone");
            continue;
        }
        EXPECT_EQ(row("LeftSpeaker"), 1);
        EXPECT_EQ(row("Microphone"), 1);
        EXPECT_TRUE(row("RightSpeaker") == 1 || row("RightSpeaker") == -2) << row("RightSpeaker");
    }
}

// A process's quit unloads the sink of its own whenever the server answers,
// also after a use found the server stopped, and leaves no process behind:
// not even when the server stops as the process sets up its sink and the
// quit comes within a second. The process is the helper program, another
// Corvane process's sound; the test takes in its orphans (if any) to see them.
TEST_F(SoundServerStoppedTest, AQuitUnloadsItsOwnSinkAndLeavesNoProcess)
{
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    const QString tone = Settings::instance().resourceDir + QStringLiteral("/tones/1000.wav 0\n");
    enum class Case { AfterATone, AfterAFailedReask, StoppedBeforeItsFirstUse, StoppedAsItSetsUpItsSink };
    const struct {
        const char *name;
        Case what;
    } cases[] = {
        {"an ordinary quit after a tone", Case::AfterATone},
        {"a quit after uses that found the server stopped, continued since", Case::AfterAFailedReask},
        {"a quit within a second, the server stopped before the first use", Case::StoppedBeforeItsFirstUse},
        {"a quit within a second, the server stopped as the sink is set up", Case::StoppedAsItSetsUpItsSink},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.what == Case::StoppedBeforeItsFirstUse) { ASSERT_TRUE(s_sound.stop()); }
        const QList<pid_t> ours = childrenOf(::getpid());   // the server, the stand-in
        QProcess other;
        other.start(QCoreApplication::applicationDirPath() + QStringLiteral("/corvane_soundchild"),
                    {Settings::instance().resourceDir});
        ASSERT_TRUE(other.waitForStarted(30000));
        const pid_t pid = pid_t(other.processId());
        const QString sink = QStringLiteral("corvane_sim_%1").arg(pid);
        QStringList said;
        const auto hear = [&](int lines) {
            return waitFor([&] {
                while (other.canReadLine()) said << QString::fromUtf8(other.readLine()).trimmed();
                return said.size() >= lines;
            });
        };
        bool stopped = c.what == Case::StoppedBeforeItsFirstUse;
        if (c.what == Case::StoppedAsItSetsUpItsSink) {
            // The server stops the moment the process starts one of its own
            // (a loader of the sink), or not at all when it says before that
            // whether it has sound.
            ASSERT_TRUE(waitFor([&] {
                if (!childrenOf(pid).isEmpty()) {
                    EXPECT_TRUE(s_sound.stop());
                    stopped = true;
                    return true;
                }
                return other.canReadLine();
            }));
            // With no process of its own, its sink was set up by the time it says so.
            if (!stopped) EXPECT_EQ(QString::fromUtf8(other.readLine()).trimmed(), QStringLiteral("ready"));
        } else if (c.what != Case::StoppedBeforeItsFirstUse) {
            ASSERT_TRUE(hear(1));
            ASSERT_EQ(said.value(0), QStringLiteral("ready"));
            other.write(tone.toUtf8());
            ASSERT_TRUE(hear(2));
            EXPECT_EQ(said.value(1), QStringLiteral("played"));
        }
        if (c.what == Case::AfterAFailedReask) {
            // The tone stalls; the next is played after asking the server
            // again, which still does not answer.
            ASSERT_TRUE(s_sound.stop());
            other.write(tone.toUtf8());
            ASSERT_TRUE(hear(3));
            other.write(tone.toUtf8());
            ASSERT_TRUE(hear(4));
            EXPECT_EQ(said.mid(2), QStringList({QStringLiteral("failed"), QStringLiteral("failed")}));
            ASSERT_TRUE(s_sound.resume());
            other.write(tone.toUtf8());
            ASSERT_TRUE(hear(5));
            EXPECT_EQ(said.value(4), QStringLiteral("played")) << "sound came back with the server";
        }
        if (stopped) QTest::qWait(500);   // within a second of the stop
        other.closeWriteChannel();
        EXPECT_TRUE(other.waitForFinished(30000)) << "the process ran on after its input ended";

        // Nothing it started outlives it (ended here, by its id, if it does).
        QList<pid_t> left = childrenOf(::getpid());
        for (pid_t p : ours) left.removeAll(p);
        for (pid_t orphan : left) {
            QFile command(QStringLiteral("/proc/%1/cmdline").arg(orphan));
            const QByteArray name = command.open(QIODevice::ReadOnly) ? command.readAll().replace('\0', ' ') : "?";
            ADD_FAILURE() << "process " << orphan << " outlived the quit: " << name.constData();
        }
        if (stopped) { ASSERT_TRUE(s_sound.resume()); }
        // One that did is let finish what it was asked, within a bound.
        for (pid_t orphan : left) {
            if (!QTest::qWaitFor([orphan] { return ::waitpid(orphan, nullptr, WNOHANG) == orphan; }, 10000)) {
                ::kill(orphan, SIGKILL);
                ::waitpid(orphan, nullptr, 0);
            }
        }
        // The server has taken in all that was asked of it before it answers the test.
        ASSERT_TRUE(s_sound.pactl({QStringLiteral("info")}));
        EXPECT_EQ(modulesOf(sink), QStringList()) << "the quit left its sink " << qPrintable(sink);
    }
}

// Each row is judged on the sound captured while its own tones played,
// whatever the server's pace: stalls stretch the run past its countdown, or
// not, and still a healthy row is never failed and a broken one always is,
// however late its tones played. The stalls are this test's own server
// stopped and let go on by its id.
TEST_F(SoundServerStoppedTest, EachRowIsJudgedOnTheSoundCapturedWhileItsTonesPlayed)
{
    enum class Stall { EverySecond, InAGap, InATone, ThreeSecondsIn };
    const struct {
        const char *name;
        Stall stall;
    } stalls[] = {
        {"stopped 0.2 s of every second", Stall::EverySecond},
        {"stopped 2 s from the gap after the third tone", Stall::InAGap},
        {"stopped 2 s from 0.4 s into the third tone", Stall::InATone},
        {"stopped 1.5 s from 3 s into the item", Stall::ThreeSecondsIn},
    };
    enum class Machine { Healthy, DeadLeftSpeaker, DeadHeadphoneChannel };
    const struct {
        const char *name;
        Machine machine;
        QMap<QString, int> rows;
    } machines[] = {
        {"a healthy machine", Machine::Healthy, {{"Microphone", 1}, {"LeftSpeaker", 1}, {"RightSpeaker", 1}}},
        {"a dead left speaker", Machine::DeadLeftSpeaker, {{"Microphone", 1}, {"LeftSpeaker", 0}, {"RightSpeaker", 1}}},
        {"a dead left headphone channel", Machine::DeadHeadphoneChannel, {{"Headphone", 0}}},
    };
    for (const auto &m : machines) {
        for (const auto &st : stalls) {
            SCOPED_TRACE(std::string(m.name) + ", " + st.name);
            ProfileVariant machine(
                QStringLiteral("macbookpro-intel-touchbar"), QStringLiteral("audio"), [&m](QJsonObject &a) {
                    if (m.machine == Machine::DeadLeftSpeaker)
                        a.insert("speakers", QJsonObject{{"leftDead", true}, {"rightDead", false}});
                    if (m.machine == Machine::DeadHeadphoneChannel) {
                        a.insert("headphones", QJsonArray{QJsonObject{{"at", 0}, {"plugged", true}}});
                        a.insert("headphoneChannels", QJsonObject{{"leftDead", true}, {"rightDead", false}});
                    }
                });
            ASSERT_TRUE(machine.ok());
            ItemPage *p = nullptr;
            const ToneRunner *runner = nullptr;
            if (m.machine == Machine::DeadHeadphoneChannel) {
                auto *h = open<HeadphoneViewController>(machine.path());
                runner = &h->runner();
                p = h;
            } else {
                auto *g = open<MicrophoneAndSpeakerViewController>(machine.path());
                runner = &g->runner();
                p = g;
            }
            // The stalls, driven from this thread: the server is stopped and
            // let go on at the moments the case names.
            QObject driver;
            bool stopped = false;
            const auto stopFor = [&](int ms) {
                EXPECT_TRUE(s_sound.stop());
                stopped = true;
                QTimer::singleShot(ms, &driver, [&] {
                    EXPECT_TRUE(s_sound.resume());
                    stopped = false;
                });
            };
            QTimer every;
            QObject::connect(&every, &QTimer::timeout, &driver, [&] {
                if (!stopped) stopFor(200);
            });
            QObject::connect(runner, &ToneRunner::toneStarted, &driver, [&](int label) {
                if (st.stall == Stall::InATone && label == 2) QTimer::singleShot(400, &driver, [&] { stopFor(2000); });
            });
            QObject::connect(runner, &ToneRunner::toneFinished, &driver, [&](int label) {
                // The next tone starts after this: the stop lands between the two.
                if (st.stall == Stall::InAGap && label == 2) stopFor(2000);
            });
            p->StartButtonPressed();
            if (st.stall == Stall::EverySecond) every.start(1000);
            if (st.stall == Stall::ThreeSecondsIn) QTimer::singleShot(3000, &driver, [&] { stopFor(1500); });
            ASSERT_TRUE(waitFor([&] { return !p->testing(); }));
            every.stop();
            ASSERT_TRUE(waitFor([&] { return !stopped; }));
            for (auto it = m.rows.cbegin(); it != m.rows.cend(); ++it)
                EXPECT_EQ(row(it.key().toUtf8().constData()), it.value()) << qPrintable(it.key());
            page.reset();
            ASSERT_TRUE(s_sound.resume());
        }
    }
}

// A capture that the server ends again and again before it delivers any
// sound is lost: the run ends at once as sound that cannot be played, not
// available, and no more tones play.
TEST_F(SoundServerStoppedTest, ACaptureLostDuringTheTonesEndsTheRunAsNotAvailable)
{
    auto *p = open<MicrophoneAndSpeakerViewController>();
    int tonesPlayed = 0;
    QObject::connect(&p->runner(), &ToneRunner::toneFinished, p, [&tonesPlayed] { ++tonesPlayed; });
    p->StartButtonPressed();
    ASSERT_TRUE(waitFor([&] { return tonesPlayed > 0; }));
    // Every capture stream ends as soon as the server holds one, faster than
    // one delivers its first sound; the tones play on meanwhile.
    const auto lostBy = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!SCListener::sharedListener().captureLost() && std::chrono::steady_clock::now() < lostBy)
        ASSERT_TRUE(s_sound.endCaptures());
    ASSERT_TRUE(SCListener::sharedListener().captureLost()) << "the capture came back every time";
    const int playedWhenLost = tonesPlayed;
    ASSERT_TRUE(waitFor([&] { return !p->testing(); }));
    for (const char *k : kGroup) EXPECT_EQ(row(k), -2) << k;
    EXPECT_EQ(
        traceLines(QStringLiteral("Microphone And Speaker not available: the sound server cannot be reached any more"))
            .size(),
        1);
    EXPECT_LE(tonesPlayed, playedWhenLost + 1) << "the tones played on after the capture was lost";
}

// The sink loaded twice on a new server (the second load named
// "<name>.2" by the server) leaves neither behind at a normal quit.
TEST_F(SoundServerStoppedTest, AQuitAfterARestartUnloadsEverySinkOfItsOwn)
{
    const QString tone = Settings::instance().resourceDir + QStringLiteral("/tones/1000.wav 0\n");
    QProcess other;
    other.setProcessEnvironment(s_sound.environment(QProcessEnvironment::systemEnvironment()));
    other.start(QCoreApplication::applicationDirPath() + QStringLiteral("/corvane_soundchild"),
                {Settings::instance().resourceDir});
    ASSERT_TRUE(other.waitForStarted(30000));
    const QString sink = QStringLiteral("corvane_sim_%1").arg(other.processId());
    QStringList said;
    const auto hear = [&](int lines) {
        return waitFor([&] {
            while (other.canReadLine()) said << QString::fromUtf8(other.readLine()).trimmed();
            return said.size() >= lines;
        });
    };
    ASSERT_TRUE(hear(1));
    ASSERT_EQ(said.value(0), QStringLiteral("ready"));
    // The server killed and a new one started between two uses.
    s_sound.end();
    ASSERT_TRUE(s_sound.launch()) << "no new server on the same socket";
    // Two streams at once find the new server without the sink: it is loaded once.
    other.write((tone + tone).toUtf8());
    ASSERT_TRUE(hear(3));
    EXPECT_EQ(said.mid(1), QStringList({QStringLiteral("played"), QStringLiteral("played")}));
    EXPECT_EQ(modulesOf(sink).size(), 1);
    // A second load of the process's sink all the same (a server stopped
    // while it was asked to load may load it when it goes on).
    ASSERT_TRUE(s_sound.pactl(
        {QStringLiteral("load-module"), QStringLiteral("module-null-sink"), QStringLiteral("sink_name=") + sink}));
    const std::optional<QString> sinks =
        s_sound.pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sinks")});
    ASSERT_TRUE(sinks);
    EXPECT_TRUE(sinks->contains(sink + QStringLiteral(".2"))) << qPrintable(*sinks);
    ASSERT_EQ(modulesOf(sink).size(), 2);
    other.closeWriteChannel();
    ASSERT_TRUE(other.waitForFinished(30000));
    ASSERT_TRUE(s_sound.pactl({QStringLiteral("info")}));
    EXPECT_EQ(modulesOf(sink), QStringList()) << "the quit left a sink of " << qPrintable(sink);
}
