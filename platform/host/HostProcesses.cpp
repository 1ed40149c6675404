#include "platform/host/HostProcesses.h"
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QStandardPaths>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <condition_variable>
#include <csignal>
#include <deque>
#include <fcntl.h>
#include <functional>
#include <future>
#include <list>
#include <memory>
#include <mutex>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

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

// The descriptors of our live processes in a fixed array, for the crash path:
// a signal handler may read it, take no lock and call nothing but syscall().
constexpr int kCrashSlots = 64;
std::atomic<int> g_crashFds[kCrashSlots] = {};
std::atomic<bool> g_crashSlotsReady{false};

void prepareCrashSlots()
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (auto &slot : g_crashFds) slot.store(-1);
        g_crashSlotsReady.store(true);
    });
}

void addCrashSlot(int pidfd)
{
    for (auto &slot : g_crashFds) {
        int expected = -1;
        if (slot.compare_exchange_strong(expected, pidfd)) return;
    }
    // Full: the kernel's parent-death signal still ends the process with us.
}

void removeCrashSlot(int pidfd)
{
    for (auto &slot : g_crashFds) {
        int expected = pidfd;
        if (slot.compare_exchange_strong(expected, -1)) return;
    }
}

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
    removeCrashSlot(it->pidfd);
    // Our own child: collect its exit status so that no zombie stays behind.
    while (::waitpid(pid_t(pid), nullptr, WNOHANG) < 0 && errno == EINTR) {}
    ::close(it->pidfd);
    t.processes.erase(it);
}

// Every child is forked on this one thread, which lives as long as the
// program: the kernel sends a child's parent-death signal when the *thread*
// that forked it ends, so a pool thread that expires would end its children.
class Spawner {
public:
    Spawner() : m_thread([this] { loop(); }) {}
    ~Spawner()
    {
        {
            std::lock_guard lock(m_mutex);
            m_quit = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    qint64 run(std::function<qint64()> fork)
    {
        std::packaged_task<qint64()> task(std::move(fork));
        std::future<qint64> result = task.get_future();
        {
            std::lock_guard lock(m_mutex);
            if (m_quit) return -1;
            m_tasks.push_back(std::move(task));
        }
        m_wake.notify_one();
        return result.get();
    }

private:
    void loop()
    {
        // No signal is handled on this thread: a child between fork and exec
        // must never run one of our handlers (a SIGTERM there would be taken
        // for ours, and the child would go on to run).
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, nullptr);
        for (;;) {
            std::packaged_task<qint64()> task;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return m_quit || !m_tasks.empty(); });
                if (m_tasks.empty()) return;
                task = std::move(m_tasks.front());
                m_tasks.pop_front();
            }
            task();
        }
    }
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::packaged_task<qint64()>> m_tasks;
    bool m_quit = false;
    std::thread m_thread;
};

Spawner &spawner()
{
    static Spawner s;
    return s;
}

// vfork and exec with output to the null device; the child asks the kernel to
// end it when its parent (this program) ends, whatever way it ends. vfork,
// not fork: a fork copies this large program's page tables while holding its
// memory map, and every other thread that touches memory meanwhile (the
// window's) waits for it. The child borrows the spawner thread's stack and
// runs no handler of ours (that thread blocks every signal), with its own
// descriptors and signal actions.
qint64 forkChild(const QByteArray &path, const QList<QByteArray> &args)
{
    std::vector<char *> argv;
    argv.reserve(args.size() + 1);
    for (const QByteArray &a : args) argv.push_back(const_cast<char *>(a.constData()));
    argv.push_back(nullptr);
    // Closed by a successful exec; a failure writes its errno first. So the
    // start returns once the program runs (or failed), as a detached start did.
    int status[2];
    if (::pipe2(status, O_CLOEXEC) != 0) return -1;
    const pid_t parent = ::getpid();
    const pid_t pid = ::vfork();
    if (pid == 0) {
        // Only async-signal-safe calls from here to exec. Default actions for
        // every signal, then unblocked: one sent now ends the child.
        ::close(status[0]);
        for (int sig = 1; sig < NSIG; ++sig) {
            struct sigaction dfl;
            std::memset(&dfl, 0, sizeof dfl);
            dfl.sa_handler = SIG_DFL;
            ::sigaction(sig, &dfl, nullptr);
        }
        int err = 0;
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) err = ECHILD;   // parent gone
        const int null = err ? -1 : ::open("/dev/null", O_RDWR);
        if (!err && null < 0) err = errno;
        if (!err) {
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(null, 2);
            if (null > 2) ::close(null);
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            ::execve(path.constData(), argv.data(), environ);
            err = errno;
        }
        while (::write(status[1], &err, sizeof err) < 0 && errno == EINTR) {}
        _exit(127);
    }
    ::close(status[1]);
    if (pid < 0) {
        ::close(status[0]);
        return -1;
    }
    int err = 0;
    ssize_t n;
    while ((n = ::read(status[0], &err, sizeof err)) < 0 && errno == EINTR) {}
    ::close(status[0]);
    if (n > 0) {
        ::waitpid(pid, nullptr, 0);
        return -1;
    }
    return qint64(pid);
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
    prepareCrashSlots();
    const QString path = program.contains(QLatin1Char('/')) ? program : QStandardPaths::findExecutable(program);
    if (path.isEmpty()) return -1;
    QList<QByteArray> args{QFile::encodeName(program)};
    for (const QString &a : arguments) args.append(a.toLocal8Bit());
    const QByteArray file = QFile::encodeName(path);
    const qint64 pid = spawner().run([&] { return forkChild(file, args); });
    if (pid <= 0) return -1;
    const int fd = pidfdOpen(pid);
    if (fd < 0) {
        // Without a descriptor we could not end it safely later: end it now.
        ::kill(pid_t(pid), SIGKILL);
        ::waitpid(pid_t(pid), nullptr, 0);
        return -1;
    }
    Table &t = table();
    QMutexLocker lock(&t.mutex);
    t.processes.insert(pid, Own{fd, QFileInfo(program).fileName(), false});
    addCrashSlot(fd);
    return pid;
}

void endAllNow() noexcept
{
    if (!g_crashSlotsReady.load()) return;
    for (auto &slot : g_crashFds) {
        const int fd = slot.load();
        if (fd >= 0) sendSignal(fd, SIGKILL);
    }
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
