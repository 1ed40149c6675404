#include "tests/audio_camera/FrameQueue.h"
#include "platform/ThreadMailbox.h"
#include <QCoreApplication>
#include <QDeadlineTimer>

FrameQueue::FrameQueue(const QString &name, QObject *parent) : QObject(parent)
{
    m_thread.setObjectName(name);
    m_worker = new ThreadMailbox;
    m_worker->moveToThread(&m_thread);
    m_thread.start();
}

FrameQueue::~FrameQueue()
{
    ++m_generation;
    m_thread.quit();
    m_thread.wait();
    delete m_worker;   // its thread has ended
}

bool FrameQueue::submit(const QImage &frame, Work work)
{
    ThreadMailbox *answers = ThreadMailbox::main();
    if (m_busy || !work || !answers) return false;
    m_busy = true;
    // The job and its answer travel through locked mailboxes, not through
    // closures in Qt's event queue.
    m_worker->post([generation = m_generation, frame, work = std::move(work), guard = QPointer<QObject>(this),
                    owner = this, answers] {
        std::function<void()> answer = work(frame);
        // Back on the main thread; dropped when the queue is gone.
        answers->post(guard, [owner, generation, answer = std::move(answer)] {
            owner->m_busy = false;
            if (generation == owner->m_generation && answer) answer();
        });
    });
    return true;
}

bool FrameQueue::waitIdle(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (m_busy && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return !m_busy;
}
