#include "core/base/LoadProcesses.h"
#include "core/base/ZevLogSender.h"
#include "platform/Platform.h"

LoadProcesses &LoadProcesses::shared()
{
    static LoadProcesses *instance = new LoadProcesses();
    return *instance;
}

qint64 LoadProcesses::start(const QString &program, const QStringList &args)
{
    const qint64 pid = Platform::commands().start(program, args);
    if (pid <= 0) {
        ZevLogSender::sharedInstance().addLog(QStringLiteral("CPU load process did not start: %1").arg(program),
                                              LogLevelError);
        return -1;
    }
    QMutexLocker lock(&m_mutex);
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
        pids.swap(m_pids);
    }
    for (qint64 pid : pids) Platform::commands().terminate(pid);
    if (!pids.isEmpty())
        ZevLogSender::sharedInstance().addLog(QStringLiteral("Ended %1 CPU load processes").arg(pids.size()),
                                              LogLevelInfo);
}

QList<qint64> LoadProcesses::pids() const
{
    QMutexLocker lock(&m_mutex);
    return m_pids;
}
