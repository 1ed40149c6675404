#pragma once
// The CPU-load processes that this application started, kept by process id.
// The load items start and end them here; at termination every one still
// running is ended by its own id. Nothing is ever ended by name.
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>

class LoadProcesses {
public:
    static LoadProcesses &shared();

    // Starts one load process through the platform layer; returns its id, or -1.
    // Thread-safe (the load items start theirs off the main thread).
    qint64 start(const QString &program = QStringLiteral("yes"), const QStringList &args = {});
    // Ends one process of this registry; false when it is not ours.
    bool stop(qint64 pid);
    // Ends every load process this registry started.
    void stopAll();
    // Ids of the load processes started here and not yet ended.
    QList<qint64> pids() const;

private:
    LoadProcesses() = default;
    mutable QMutex m_mutex;
    QList<qint64> m_pids;
};
