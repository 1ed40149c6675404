#pragma once
// A sound server of the test program's own, in a folder of its own, for tests
// that stop or end the server: the program's sound code is pointed at it, and
// only this server is ever stopped or ended, by its id.
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <QProcessEnvironment>

class OwnSoundServer {
public:
    ~OwnSoundServer() { end(); }
    // Starts it and waits until it answers; false when it does not. A server
    // launched again after end() listens on the same socket.
    bool launch()
    {
        if (!m_dir) m_dir = std::make_unique<QTemporaryDir>();
        if (!m_dir->isValid()) return false;
        m_server = std::make_unique<QProcess>();
        m_server->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_server->start(
            QStringLiteral("pulseaudio"),
            {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
             QStringLiteral("--use-pid-file=false"), QStringLiteral("--system=false"),
             QStringLiteral("--log-level=error"), QStringLiteral("-L"),
             QStringLiteral("module-native-protocol-unix socket=%1/native auth-anonymous=1").arg(m_dir->path())});
        return m_server->waitForStarted(60000)
               && QTest::qWaitFor([this] { return pactl({QStringLiteral("info")}).has_value(); }, 60000);
    }
    // Starts it and points this program's own sound code at it; a failure is the test's.
    void start()
    {
        ASSERT_TRUE(launch()) << "no sound server of the test's own";
        qputenv("PULSE_RUNTIME_PATH", m_dir->path().toUtf8());
        qputenv("PULSE_SERVER", address().toUtf8());
    }
    // env pointed at this server, for a program the test starts.
    QProcessEnvironment environment(QProcessEnvironment env) const
    {
        env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), m_dir->path());
        env.insert(QStringLiteral("PULSE_SERVER"), address());
        return env;
    }
    // pactl's answer from this server; nullopt when it fails.
    std::optional<QString> pactl(const QStringList &args) const
    {
        QProcess p;
        p.setProcessEnvironment(environment(QProcessEnvironment::systemEnvironment()));
        p.start(QStringLiteral("pactl"), args);
        if (!p.waitForFinished(10000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            p.kill();
            p.waitForFinished();
            return std::nullopt;
        }
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }
    bool running() const { return m_server && m_server->state() != QProcess::NotRunning; }
    qint64 processId() const { return running() ? m_server->processId() : 0; }
    // Stops it answering (it keeps its connections): true when the signal went.
    bool stop() const { return running() && ::kill(pid_t(m_server->processId()), SIGSTOP) == 0; }
    // Lets a stopped one go on: true when the signal went.
    bool resume() const { return running() && ::kill(pid_t(m_server->processId()), SIGCONT) == 0; }
    // Ends it by SIGKILL (a stopped one is let go on first, so that it can end).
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
    QString address() const { return QStringLiteral("unix:") + m_dir->path() + QStringLiteral("/native"); }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QProcess> m_server;
};
