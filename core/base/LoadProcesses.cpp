#include "core/base/LoadProcesses.h"
#include "core/base/ZevLogSender.h"

LoadProcesses &LoadProcesses::shared()
{
    static LoadProcesses *instance = new LoadProcesses();
    return *instance;
}

qint64 LoadProcesses::start(const QString &program, const QStringList &args)
{
    auto *p = new QProcess(this);
    p->setStandardOutputFile(QProcess::nullDevice());
    p->setStandardErrorFile(QProcess::nullDevice());
    p->start(program, args, QIODevice::NotOpen);
    if (!p->waitForStarted(3000)) {
        ZevLogSender::sharedInstance().addLog(
            QStringLiteral("CPU load process failed to start: %1").arg(p->errorString()), LogLevelError);
        delete p;
        return 0;
    }
    m_processes.removeAll(nullptr);
    m_processes.append(p);
    return p->processId();
}

void LoadProcesses::stopAll()
{
    const auto processes = m_processes;
    m_processes.clear();
    for (const QPointer<QProcess> &p : processes) {
        if (!p) continue;
        if (p->state() != QProcess::NotRunning) {
            p->terminate();   // SIGTERM to this pid only
            if (!p->waitForFinished(2000)) {
                p->kill();
                p->waitForFinished(2000);
            }
        }
        delete p.data();
    }
}

QList<qint64> LoadProcesses::runningPids() const
{
    QList<qint64> pids;
    for (const QPointer<QProcess> &p : m_processes)
        if (p && p->state() == QProcess::Running) pids << p->processId();
    return pids;
}
