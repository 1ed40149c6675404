#include "platform/ThreadMailbox.h"
#include <QCoreApplication>
#include <atomic>

ThreadMailbox::ThreadMailbox(QObject *parent) : QObject(parent) {}

ThreadMailbox::~ThreadMailbox()
{
    // Mail that was never opened ends here, unrun.
    std::lock_guard lock(m_lock);
    m_box.clear();
}

void ThreadMailbox::post(std::function<void()> fn) { push({}, false, std::move(fn)); }

void ThreadMailbox::post(QPointer<QObject> context, std::function<void()> fn)
{
    push(std::move(context), true, std::move(fn));
}

void ThreadMailbox::push(QPointer<QObject> context, bool guarded, std::function<void()> fn)
{
    if (!fn) return;
    {
        std::lock_guard lock(m_lock);
        m_box.push_back({std::move(context), guarded, std::move(fn)});
    }
    QMetaObject::invokeMethod(this, "open", Qt::QueuedConnection);
}

void ThreadMailbox::open()
{
    for (;;) {
        Mail mail;
        {
            std::lock_guard lock(m_lock);
            if (m_box.empty()) return;
            mail = std::move(m_box.front());
            m_box.pop_front();
        }
        if (!mail.guarded || mail.context) mail.fn();
        mail = {};   // what the mail holds ends on this thread
    }
}

namespace {
std::mutex g_mainLock;
std::atomic<ThreadMailbox *> g_main{nullptr};
}   // namespace

ThreadMailbox *ThreadMailbox::main()
{
    if (ThreadMailbox *box = g_main.load()) return box;
    std::lock_guard lock(g_mainLock);
    if (ThreadMailbox *box = g_main.load()) return box;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) return nullptr;
    auto *box = new ThreadMailbox;
    if (box->thread() != app->thread()) box->moveToThread(app->thread());
    // Gone with the application, after its last event; by then every thread
    // that posts here has been joined.
    QObject::connect(app, &QObject::destroyed, [box] {
        std::lock_guard lock(g_mainLock);
        g_main.store(nullptr);
        delete box;
    });
    g_main.store(box);
    return box;
}
