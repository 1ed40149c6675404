/*
 * Keeps the ids of the CPU-load processes this application started, under one mutex, and starts
 * them singly on the caller's thread or in batches on a small thread pool. A start checks the
 * generation count it was given before and after launching, so a stopAll that raised the count
 * meanwhile makes it return -1.
 */
#include "core/base/LoadProcesses.h"
#include "core/base/Quitting.h"
#include "core/base/ZevLogSender.h"
#include "platform/Platform.h"
#include "platform/Commands.h"
#include <QDeadlineTimer>
#include <QThread>

LoadProcesses &LoadProcesses::shared()
{
    // Made on first use and never deleted.
    static LoadProcesses *instance = new LoadProcesses();
    return *instance;
}

LoadProcesses::LoadProcesses()
{
    // At most LoadCount (4) starts run at once; an idle starter thread ends after 5000 ms.
    m_starters.setMaxThreadCount(LoadCount);
    m_starters.setExpiryTimeout(5000);
}

void LoadProcesses::startLoad(int count)
{
    // The generation is read when the load is asked for, not when a worker runs, so a stopAll in
    // between makes each queued start return -1 without launching anything.
    const quint64 g = generation();
    for (int i = 0; i < count; ++i) m_starters.start([this, g] { startFor(g, QStringLiteral("yes"), {}); });
}

qint64 LoadProcesses::start(const QString &program, const QStringList &args)
{
    return startFor(generation(), program, args);
}

qint64 LoadProcesses::startFor(quint64 g, const QString &program, const QStringList &args)
{
    {
        QMutexLocker lock(&m_mutex);
        if (g != m_generation) return -1;   // a stop came before this start began
    }
    if (Quitting::begun()) return -1;   // the quit ends them all; none starts after it
    const qint64 pid = Platform::commands().start(program, args);
    if (pid <= 0) {
        ZevLogSender::sharedInstance().addLog(QStringLiteral("CPU load process did not start: %1").arg(program),
                                              LogLevelError);
        return -1;
    }
    QMutexLocker lock(&m_mutex);
    // The lock was not held while the process started, so a stopAll may have run meanwhile; the
    // new id is in no list then, so it is ended here.
    if (g != m_generation) {
        // The stop ran while this process was being started: it is ours, end it.
        lock.unlock();
        Platform::commands().terminate(pid);
        return -1;
    }
    m_pids.append(pid);
    return pid;
}

bool LoadProcesses::stop(qint64 pid)
{
    {
        QMutexLocker lock(&m_mutex);
        if (!m_pids.removeOne(pid)) return false;
    }
    Platform::commands().terminate(pid);
    return true;
}

void LoadProcesses::stopAll()
{
    QList<qint64> pids;
    {
        QMutexLocker lock(&m_mutex);
        ++m_generation;
        // Swapping under the lock leaves m_pids empty, and the terminations then run outside the
        // lock.
        pids.swap(m_pids);
    }
    for (qint64 pid : pids) Platform::commands().terminate(pid);
    if (!pids.isEmpty())
        ZevLogSender::sharedInstance().addLog(QStringLiteral("Ended %1 CPU load processes").arg(pids.size()),
                                              LogLevelInfo);
}

void LoadProcesses::stopAllAndWait(int msecs)
{
    // Taken before stopAll empties m_pids. Only these ids are waited for; a start that lands later
    // ends its own process.
    const QList<qint64> before = pids();
    stopAll();
    const QDeadlineTimer deadline(msecs);
    m_starters.waitForDone(int(deadline.remainingTime()));   // starts that land now end themselves
    auto anyLeft = [&before] {
        const QList<qint64> running = Platform::commands().running();
        for (qint64 pid : before)
            if (running.contains(pid)) return true;
        return false;
    };
    while (anyLeft() && !deadline.hasExpired()) QThread::msleep(10);
}

QList<qint64> LoadProcesses::pids() const
{
    QMutexLocker lock(&m_mutex);
    return m_pids;
}

quint64 LoadProcesses::generation() const
{
    QMutexLocker lock(&m_mutex);
    return m_generation;
}

bool LoadProcesses::waitForStarts(int msecs) { return m_starters.waitForDone(msecs); }
