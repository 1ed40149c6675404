/*
 * Keeps one listener for the whole process. listen makes a capture queue from the platform
 * AudioInput on first use, and the queue's callback copies each buffer into the locked store.
 * pause stops the queue, while stop discards it and empties the store. frequency copies the store
 * under the lock and runs the pitch detector on that copy outside the lock, so the capture thread
 * waits only for the copy. The level and state queries read the queue, and answer 0 or false when
 * there is none.
 */
#include "tests/audio_camera/SCListener.h"
#include "platform/Platform.h"
#include <QCoreApplication>
#include <cstring>

SCListener &SCListener::sharedListener()
{
    // Made once and kept to the end; its capture is disposed of while Qt still
    // runs, before the application object goes.
    static SCListener *shared = [] {
        auto *l = new SCListener();
        qAddPostRoutine([] { SCListener::sharedListener().stop(); });
        return l;
    }();
    return *shared;
}

void SCListener::listen()
{
    if (!m_queue) {
        AudioInput *input = Platform::find<AudioInput>();
        if (!input) return;
        // The queue is made only once. Later listen calls restart the same queue after a pause,
        // and its callback keeps storing into this listener.
        m_queue = input->newInputQueue(SampleRate, BufferBytes,
                                       [this](const qint16 *s, std::size_t n) { setAudioBuffer(s, n); });
        if (!m_queue) return;
    }
    m_queue->start();
}

void SCListener::pause()
{
    if (isListening()) m_queue->stop();
}

void SCListener::stop()
{
    m_queue.reset();   // no capture callback runs after this
    std::lock_guard<std::mutex> lock(m_lock);
    m_audioLen = 0;
}

bool SCListener::isListening() const { return m_queue && m_queue->isRunning(); }
bool SCListener::captureLost() const { return m_queue && m_queue->lost(); }
bool SCListener::covers(const AudioSpan &span) const { return m_queue && m_queue->covers(span); }
bool SCListener::recording() const { return isListening() && m_queue->recording(); }

float SCListener::averagePower() const { return isListening() ? m_queue->level().average : 0.0f; }
float SCListener::peakPower() const { return isListening() ? m_queue->level().peak : 0.0f; }

void SCListener::setAudioBuffer(const qint16 *samples, std::size_t bytes)
{
    const std::size_t n = std::min<std::size_t>(bytes, BufferBytes);   // a longer buffer is cut, never overrun
    std::lock_guard<std::mutex> lock(m_lock);
    if (samples && n) std::memcpy(m_audio.data(), samples, n);
    // A null buffer empties the store, so frequency then returns 0.0. A 40000-byte buffer is kept
    // as its first 32768 bytes.
    m_audioLen = samples ? n : 0;
}

std::size_t SCListener::storedBytes() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_audioLen;
}

float SCListener::frequency()
{
    std::size_t len;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        len = m_audioLen;
        // setAudioBuffer caps len at BufferBytes, so the copy always fits m_copy. The detector
        // then runs on m_copy while the capture thread is free to store the next buffer.
        std::memcpy(m_copy.data(), m_audio.data(), len);
    }
    if (len == 0) return 0.0f;
    // An odd byte count needs no handling here: the detector reads whole samples only.
    return m_detector.getFreqFromBuffer(m_copy.data(), len);
}
