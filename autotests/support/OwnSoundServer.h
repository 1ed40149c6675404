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
#include <chrono>
#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>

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
    // Has the server end every capture stream it holds, as a server that drops
    // a client's stream: how many it ended; nullopt when it did not answer.
    std::optional<int> endCaptures() const
    {
        struct Link {
            pa_mainloop *loop = pa_mainloop_new();
            pa_context *context = nullptr;
            ~Link()
            {
                if (context) {
                    pa_context_disconnect(context);
                    pa_context_unref(context);
                }
                pa_mainloop_free(loop);
            }
            // Runs the loop until done() or 10 s.
            bool until(const std::function<bool()> &done) const
            {
                const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                while (!done()) {
                    if (std::chrono::steady_clock::now() > end || pa_mainloop_prepare(loop, 20000) < 0
                        || pa_mainloop_poll(loop) < 0 || pa_mainloop_dispatch(loop) < 0)
                        return false;
                }
                return true;
            }
        } link;
        link.context = pa_context_new(pa_mainloop_get_api(link.loop), "test");
        const QByteArray server = address().toUtf8();
        if (pa_context_connect(link.context, server.constData(), PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0
            || !link.until([&] { return pa_context_get_state(link.context) == PA_CONTEXT_READY; }))
            return std::nullopt;
        struct Outputs {
            QList<quint32> indexes;
            bool done = false;
        } outputs;
        pa_operation_unref(pa_context_get_source_output_info_list(
            link.context,
            [](pa_context *, const pa_source_output_info *info, int eol, void *data) {
                auto *o = static_cast<Outputs *>(data);
                if (info) o->indexes << info->index;
                if (eol) o->done = true;
            },
            &outputs));
        if (!link.until([&] { return outputs.done; })) return std::nullopt;
        int ended = 0, answered = 0;
        for (const quint32 index : outputs.indexes)
            pa_operation_unref(pa_context_kill_source_output(
                link.context, index,
                [](pa_context *, int ok, void *data) {
                    auto *counts = static_cast<std::pair<int *, int *> *>(data);
                    ++*counts->second;
                    if (ok) ++*counts->first;
                    delete counts;
                },
                new std::pair<int *, int *>(&ended, &answered)));
        if (!link.until([&] { return answered == int(outputs.indexes.size()); })) return std::nullopt;
        return ended;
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
