#include "core/base/AsyncTask.h"
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>

namespace {
std::atomic<int> g_pending{0};
}

QThreadPool &AsyncTask::pool()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool();
        p->setMaxThreadCount(std::max(2, QThread::idealThreadCount() / 2));
        // Nothing runs past the application: at its end the pool waits for its work.
        if (QCoreApplication *app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, app, [p] { p->waitForDone(); });
        return p;
    }();
    return *pool;
}

void AsyncTask::detail::begin() { ++g_pending; }
void AsyncTask::detail::end() { --g_pending; }

void AsyncTask::detail::deliver(QPointer<QObject> owner, std::function<void()> fn)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) {
        end();
        return;
    }
    QMetaObject::invokeMethod(
        app,
        [owner, fn = std::move(fn)] {
            if (owner) fn();
            end();
        },
        Qt::QueuedConnection);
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
