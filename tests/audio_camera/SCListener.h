#pragma once
// The one audio input of the process: captures 44100 Hz mono 16-bit audio
// from the machine's default input (platform AudioInput) in buffers of 16384
// samples, meters it, and on request gives the pitch of the latest buffer.
// Pages call it from the main thread; the capture thread only stores buffers,
// under the listener's lock.
#include "platform/AudioInput.h"
#include "tests/audio_camera/PitchDetector.h"
#include <array>
#include <memory>
#include <mutex>

class SCListener {
public:
    static constexpr double SampleRate = 44100.0;
    static constexpr int BufferBytes = 32768;

    static SCListener &sharedListener();
    SCListener(const SCListener &) = delete;
    SCListener &operator=(const SCListener &) = delete;

    // Starts capture, making the queue first when there is none.
    void listen();
    // Stops capture, keeping the queue.
    void pause();
    // Disposes of the queue and forgets the stored samples: the next capture,
    // maybe another page's, starts from nothing.
    void stop();
    bool isListening() const;
    // The capture ended by itself without sound to be had (AudioCaptureQueue::lost).
    bool captureLost() const;
    // The capture took in all the sound of the span and handed it over
    // (AudioCaptureQueue::covers); false without a capture.
    bool covers(const AudioSpan &span) const;
    // The capture takes sound in now (AudioCaptureQueue::recording).
    bool recording() const;

    float averagePower() const;
    float peakPower() const;
    // Hz of the latest stored buffer; 0.0 while none is stored.
    float frequency();

    // The capture thread's store (also for tests): at most one buffer is kept.
    void setAudioBuffer(const qint16 *samples, std::size_t bytes);
    std::size_t storedBytes() const;

private:
    SCListener() = default;

    std::unique_ptr<AudioCaptureQueue> m_queue;
    PitchDetector m_detector;
    mutable std::mutex m_lock;   // guards the store
    std::array<qint16, BufferBytes / 2> m_audio{};
    std::size_t m_audioLen = 0;
    std::array<qint16, BufferBytes / 2> m_copy{};
};
