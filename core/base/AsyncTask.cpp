#include "core/base/AsyncTask.h"
#include "core/base/ThreadHandOver.h"
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QRunnable>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <deque>
#include <mutex>

namespace {
std::atomic<int> g_pending{0};

// One job of the pool: made whole on the main thread, run on a worker.
class Job final : public QRunnable {
public:
    explicit Job(std::function<void()> fn) : m_fn(std::move(fn)) {}
    void run() override
    {
        ThreadHandOver::take(this);
        m_fn();
        m_fn = nullptr;   // what the job holds ends on the worker, with the job
    }

private:
    std::function<void()> m_fn;
};

// Results on their way to the main thread, in the order they came. The box
// is taken under its own lock; Qt's queue only says that there is mail (Qt
// makes and reads that call itself), so nothing of ours crosses threads
// through Qt's queue.
struct Mail {
    QPointer<QObject> owner;
    std::function<void()> fn;
};
std::mutex g_mailLock;
std::deque<Mail> g_mail;

// Opens the mail on the main thread.
class Receiver final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~Receiver() override;
    Q_INVOKABLE void open()
    {
        for (;;) {
            Mail mail;
            {
                std::lock_guard lock(g_mailLock);
                if (g_mail.empty()) return;
                mail = std::move(g_mail.front());
                g_mail.pop_front();
            }
            if (mail.owner) mail.fn();
            mail = {};   // what the result holds ends here, on the main thread
            AsyncTask::detail::end();
        }
    }
};

std::atomic<Receiver *> g_receiver{nullptr};

Receiver::~Receiver() { g_receiver = nullptr; }
}   // namespace

QThreadPool &AsyncTask::pool()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool();
        p->setMaxThreadCount(std::max(2, QThread::idealThreadCount() / 2));
        // Nothing runs past the application: every way out waits for the
        // pool's work first, while the results' receiver and mailbox still
        // exist: the end of the event loop, the application object's end
        // (with or without a loop), and exit() without either.
        if (QCoreApplication *app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, app, [p] { p->waitForDone(); });
        qAddPostRoutine([] { AsyncTask::pool().waitForDone(); });
        std::atexit([] { AsyncTask::pool().waitForDone(); });
        return p;
    }();
    return *pool;
}

void AsyncTask::detail::begin() { ++g_pending; }
void AsyncTask::detail::end() { --g_pending; }

void AsyncTask::detail::start(std::function<void()> job)
{
    // The receiver of the results lives on the main thread, with the application.
    if (!g_receiver) {
        if (QCoreApplication *app = QCoreApplication::instance()) g_receiver = new Receiver(app);
    }
    auto *j = new Job(std::move(job));
    ThreadHandOver::give(j);
    pool().start(j);
}

void AsyncTask::detail::deliver(QPointer<QObject> owner, std::function<void()> fn)
{
    Receiver *receiver = g_receiver;
    if (!receiver) {
        end();
        return;
    }
    {
        std::lock_guard lock(g_mailLock);
        g_mail.push_back({std::move(owner), std::move(fn)});
    }
    QMetaObject::invokeMethod(receiver, "open", Qt::QueuedConnection);
}

int AsyncTask::pending() { return g_pending; }

bool AsyncTask::waitForDone(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (g_pending > 0) {
        if (deadline.hasExpired()) return false;
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

#include "AsyncTask.moc"
