#pragma once
// Work handed to the thread of an object through a locked mailbox. What is
// posted waits in a box under a standard mutex; Qt's event queue carries only
// the word that there is mail, a call that Qt makes and reads itself. So
// nothing of ours crosses threads through Qt's own locking, which the thread
// sanitizer cannot see (Debian's Qt is not built with it).
#include <QObject>
#include <QPointer>
#include <deque>
#include <functional>
#include <mutex>

class ThreadMailbox : public QObject {
    Q_OBJECT
public:
    explicit ThreadMailbox(QObject *parent = nullptr);
    ~ThreadMailbox() override;

    // Runs fn on this object's thread, in the order posted. Any thread.
    void post(std::function<void()> fn);
    // The same, unless context is gone by then (make the pointer on context's thread).
    void post(QPointer<QObject> context, std::function<void()> fn);

    // The main thread's mailbox, made on first use and gone with the
    // application; nullptr while there is no application.
    static ThreadMailbox *main();

private:
    Q_INVOKABLE void open();
    void push(QPointer<QObject> context, bool guarded, std::function<void()> fn);

    struct Mail {
        QPointer<QObject> context;
        bool guarded = false;
        std::function<void()> fn;
    };
    std::mutex m_lock;
    std::deque<Mail> m_box;
};
