#pragma once
// The CPU-load processes that this application started, kept by process id.
// The load items start and end them here; at termination every one still
// running is ended by its own id. Nothing is ever ended by name.
//
// Every stop raises a generation count: a start that was already on its way
// when the stop came ends its process as soon as it lands, so no process
// outlives the stop that followed its start.
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QThreadPool>

class LoadProcesses {
public:
    static LoadProcesses &shared();
    static constexpr int LoadCount = 4;

    // The load of one item: `count` processes, each started on a worker
    // thread. Returns at once.
    void startLoad(int count = LoadCount);
    // One process, started on the calling thread (any thread); its id, or -1
    // when it did not start.
    qint64 start(const QString &program = QStringLiteral("yes"), const QStringList &args = {});
    // Ends one process of this registry; false when it is not ours.
    bool stop(qint64 pid);
    // Ends every load process this registry started and every start still on
    // its way. Never waits: the ends are confirmed off the calling thread.
    void stopAll();
    // The termination path: stopAll, then wait up to msecs until they are gone.
    void stopAllAndWait(int msecs = 2000);
    // Ids of the load processes started here and not yet ended.
    QList<qint64> pids() const;
    quint64 generation() const;
    // Tests: waits for the starts on their way.
    bool waitForStarts(int msecs);

private:
    LoadProcesses();
    qint64 startFor(quint64 generation, const QString &program, const QStringList &args);
    mutable QMutex m_mutex;
    QList<qint64> m_pids;
    quint64 m_generation = 0;
    QThreadPool m_starters;
};
