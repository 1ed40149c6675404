#pragma once
// A serial queue of its own thread for work on camera frames. It takes one
// frame at a time: a frame that arrives while the last one is still being
// worked on is discarded, so a slow analysis never piles frames up. The
// work's answer runs on the main thread, unless the queue was invalidated
// (the page left) after the frame was taken. The destructor waits for the
// frame in work.
#include <QImage>
#include <QObject>
#include <QThread>
#include <atomic>
#include <functional>

class ThreadMailbox;

class FrameQueue : public QObject {
    Q_OBJECT
public:
    // The work on one frame, on the queue's thread; what it returns runs on the main thread.
    using Work = std::function<std::function<void()>(const QImage &)>;

    explicit FrameQueue(const QString &name, QObject *parent = nullptr);
    ~FrameQueue() override;

    // False when the frame is discarded (the queue is busy).
    bool submit(const QImage &frame, Work work);
    // Answers of frames taken so far are dropped.
    void invalidate() { ++m_generation; }
    bool busy() const { return m_busy; }
    // Waits until no frame is in work and its answer has run (tests).
    bool waitIdle(int timeoutMs);

private:
    QThread m_thread;
    ThreadMailbox *m_worker = nullptr;   // lives on m_thread
    bool m_busy = false;   // main thread only
    quint64 m_generation = 0;   // main thread only
};
