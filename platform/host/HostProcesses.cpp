#include "platform/host/HostProcesses.h"
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QProcess>
#include <QDeadlineTimer>
#include <atomic>
#include <csignal>
#include <list>
#include <memory>
#include <thread>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

struct Own {
    int pidfd = -1;
    QString program;
    bool ending = false;
};

struct Table {
    QMutex mutex;
    QHash<qint64, Own> processes;
};

Table &table()
{
    static Table *t = new Table;   // outlives static destruction: the termination path may still use it
    return *t;
}

int pidfdOpen(qint64 pid) { return int(::syscall(SYS_pidfd_open, pid_t(pid), 0)); }

bool sendSignal(int pidfd, int sig) { return ::syscall(SYS_pidfd_send_signal, pidfd, sig, nullptr, 0) == 0; }

// The descriptor turns readable once the process has ended.
bool ended(int pidfd, int msecs = 0)
{
    pollfd p{pidfd, POLLIN, 0};
    return ::poll(&p, 1, msecs) != 0;
}

void forget(qint64 pid)
{
    Table &t = table();
    QMutexLocker lock(&t.mutex);
    auto it = t.processes.find(pid);
    if (it == t.processes.end()) return;
    ::close(it->pidfd);
    t.processes.erase(it);
}

// Threads that confirm an end. Each is bounded (about 4 s) and joined: finished
// ones when the next is added, the rest when the process exits, so none
// outlives the program.
class Reapers {
public:
    ~Reapers()
    {
        std::list<Entry> all;
        {
            QMutexLocker lock(&m_mutex);
            all.swap(m_entries);
        }
        for (Entry &e : all)
            if (e.thread.joinable()) e.thread.join();
    }

    template <typename F> void add(F work)
    {
        auto done = std::make_shared<std::atomic<bool>>(false);
        std::thread t([work = std::move(work), done] {
            work();
            done->store(true);
        });
        std::list<Entry> finished;
        QMutexLocker lock(&m_mutex);
        for (auto it = m_entries.begin(); it != m_entries.end();) {
            if (it->done->load()) {
                finished.splice(finished.end(), m_entries, it++);
            } else {
                ++it;
            }
        }
        m_entries.push_back(Entry{std::move(t), std::move(done)});
        lock.unlock();
        for (Entry &e : finished) e.thread.join();
    }

private:
    struct Entry {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    QMutex m_mutex;
    std::list<Entry> m_entries;
};

Reapers &reapers()
{
    static Reapers r;
    return r;
}

// Waits for one ending process off the caller's thread; kills it when it lingers.
void confirmEnd(qint64 pid, int pidfd)
{
    reapers().add([pid, pidfd] {
        if (!ended(pidfd, 2000)) {
            sendSignal(pidfd, SIGKILL);
            ended(pidfd, 2000);
        }
        forget(pid);
    });
}

}   // namespace

namespace HostProcesses {

qint64 start(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.setProgram(program);
    p.setArguments(arguments);
    p.setStandardInputFile(QProcess::nullDevice());
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    qint64 pid = -1;
    if (!p.startDetached(&pid) || pid <= 0) return -1;
    const int fd = pidfdOpen(pid);
    if (fd < 0) return -1;   // without a descriptor we could not end it safely
    Table &t = table();
    QMutexLocker lock(&t.mutex);
    t.processes.insert(pid, Own{fd, QFileInfo(program).fileName(), false});
    return pid;
}

bool terminate(qint64 pid)
{
    Table &t = table();
    int fd = -1;
    {
        QMutexLocker lock(&t.mutex);
        auto it = t.processes.find(pid);
        if (it == t.processes.end() || it->ending) return false;
        it->ending = true;
        fd = it->pidfd;
        sendSignal(fd, SIGTERM);
    }
    confirmEnd(pid, fd);
    return true;
}

QList<qint64> running()
{
    Table &t = table();
    QMutexLocker lock(&t.mutex);
    QList<qint64> out;
    for (auto it = t.processes.cbegin(); it != t.processes.cend(); ++it)
        if (!ended(it->pidfd)) out.append(it.key());
    return out;
}

QString programOf(qint64 pid)
{
    Table &t = table();
    QMutexLocker lock(&t.mutex);
    return t.processes.value(pid).program;
}

bool waitForEnd(const QList<qint64> &pids, int msecs)
{
    QList<int> fds;
    {
        Table &t = table();
        QMutexLocker lock(&t.mutex);
        for (qint64 pid : pids)
            if (t.processes.contains(pid)) fds.append(::dup(t.processes.value(pid).pidfd));
    }
    bool all = true;
    const QDeadlineTimer deadline(msecs);
    for (int fd : fds) {
        if (fd < 0) continue;
        if (!ended(fd, int(deadline.remainingTime()))) {
            all = false;
            sendSignal(fd, SIGKILL);
            ended(fd, 1000);
        }
        ::close(fd);
    }
    return all;
}

}   // namespace HostProcesses
