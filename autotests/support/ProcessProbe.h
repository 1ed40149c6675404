#pragma once
// Real processes in tests: a load-like process of the test's own (never one
// of the application's) and a wait until processes of ours have ended.
#include "platform/Platform.h"
#include "platform/Commands.h"
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <memory>

// A "yes" that the test starts itself, as an operator would in a terminal.
inline std::unique_ptr<QProcess> startOutsideYes()
{
    auto p = std::make_unique<QProcess>();
    p->setStandardOutputFile(QProcess::nullDevice());
    p->start(QStringLiteral("yes"), {});
    p->waitForStarted(5000);
    return p;
}

inline bool processAlive(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return false;
    const QByteArray s = stat.readAll();
    const int close = s.lastIndexOf(')');
    return close > 0 && s.size() > close + 2 && s[close + 2] != 'Z';   // a zombie has ended
}

// Until none of the pids is a process of ours that still runs.
inline bool waitUntilEnded(const QList<qint64> &pids, int msecs = 5000)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < msecs) {
        bool any = false;
        const QList<qint64> running = Platform::commands().running();
        for (qint64 pid : pids) any = any || running.contains(pid);
        if (!any) return true;
        QTest::qWait(20);
    }
    return false;
}
