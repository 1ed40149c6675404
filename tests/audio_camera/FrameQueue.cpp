#include "tests/audio_camera/FrameQueue.h"
#include <QCoreApplication>
#include <QDeadlineTimer>

FrameQueue::FrameQueue(const QString &name, QObject *parent) : QObject(parent)
{
    m_thread.setObjectName(name);
    m_worker = new QObject;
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
    if (m_busy || !work) return false;
    m_busy = true;
    const quint64 generation = m_generation;
    QMetaObject::invokeMethod(
        m_worker,
        [generation, frame, work = std::move(work), owner = this] {
            std::function<void()> answer = work(frame);
            // Back on the main thread; dropped when the queue is gone.
            QMetaObject::invokeMethod(
                owner,
                [owner, generation, answer = std::move(answer)] {
                    owner->m_busy = false;
                    if (generation == owner->m_generation && answer) answer();
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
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
