#pragma once
// A sound server of the test program's own, in a folder of its own, for tests
// that stop or end the server: the program's sound code is pointed at it, and
// only this server is ever stopped or ended, by its id.
#include "autotests/support/ItemPageFixture.h"
#include "core/app/LaunchInventory.h"
#include "core/base/Settings.h"
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

class OwnSoundServer {
public:
    // Starts it and waits until it answers; a failure is the test's.
    void start()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(m_dir->isValid());
        const QByteArray dir = m_dir->path().toUtf8();
        qputenv("PULSE_RUNTIME_PATH", dir);
        qputenv("PULSE_SERVER", "unix:" + dir + "/native");
        m_server = std::make_unique<QProcess>();
        m_server->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_server->start(
            QStringLiteral("pulseaudio"),
            {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
             QStringLiteral("--use-pid-file=false"), QStringLiteral("--system=false"),
             QStringLiteral("--log-level=error"), QStringLiteral("-L"),
             QStringLiteral("module-native-protocol-unix socket=%1/native auth-anonymous=1").arg(m_dir->path())});
        ASSERT_TRUE(m_server->waitForStarted(60000)) << "pulseaudio does not start";
        ASSERT_TRUE(QTest::qWaitFor(
            [] {
                QProcess info;
                info.start(QStringLiteral("pactl"), {QStringLiteral("info")});
                return info.waitForFinished(10000) && info.exitStatus() == QProcess::NormalExit && info.exitCode() == 0;
            },
            60000))
            << "the sound server does not answer";
    }
    bool running() const { return m_server && m_server->state() != QProcess::NotRunning; }
    // Stops it answering (it keeps its connections): true when the signal went.
    bool stop() const { return running() && ::kill(pid_t(m_server->processId()), SIGSTOP) == 0; }
    // Ends it (a stopped one is let go on first, so that it can end).
    void end()
    {
        if (!running()) return;
        ::kill(pid_t(m_server->processId()), SIGCONT);
        m_server->kill();
        m_server->waitForFinished(60000);
    }
    // Ends it and removes its folder.
    void release()
    {
        end();
        m_server.reset();
        m_dir.reset();
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QProcess> m_server;
};

// Page tests on a sound server of the program's own, with live clocks: the
// tones really play.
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
    template <class Page> Page *open()
    {
        machine();
        LaunchInventory::collectTestTones(Settings::instance().resourceDir + QStringLiteral("/tones"));
        return make<Page>();
    }
    // The bound only guards against a hang: a run of twelve tones takes some 10 s.
    static bool waitFor(const std::function<bool()> &done) { return QTest::qWaitFor(done, 120000); }

    static inline OwnSoundServer s_sound;
};
