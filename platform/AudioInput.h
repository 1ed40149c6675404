#pragma once
// The default audio input as a capture queue: 16-bit signed mono PCM in
// buffers of a fixed size, each handed to a callback on the capture thread,
// with a level meter. The simulated Mac captures from its own sound sink's
// monitor, so the tones it plays come back through the sound server.
#include "platform/AudioSpan.h"
#include <QtGlobal>
#include <cstddef>
#include <functional>
#include <memory>

struct AudioLevel {
    float average = 0.0f;   // linear, 0.0 silence .. 1.0 full scale
    float peak = 0.0f;
};

class AudioCaptureQueue {
public:
    // Disposes the queue: capture stops and no callback runs after the
    // destructor returns.
    virtual ~AudioCaptureQueue() = default;
    // Starts (or restarts) capture; false when the device cannot run.
    virtual bool start() = 0;
    // Stops capture at once; the queue stays and can start again. When stop()
    // returns, no callback is running and none follows until start().
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
    // Sound is being taken in now, not only asked for: what sounds from here
    // on is captured. Any thread.
    virtual bool recording() const { return isRunning(); }
    // The capture ended by itself: it lost its stream or its device and could
    // not have them again, or delivered no sound. Holds until the next start().
    virtual bool lost() const { return false; }
    // Whether one unbroken capture of this run took in all the sound of the
    // span: it was capturing before the span began, and what it captured
    // until after the span ended has been handed to the callback. Any thread.
    virtual bool covers(const AudioSpan &span) const
    {
        Q_UNUSED(span);
        return false;
    }
    // The meter of the latest captured audio; zeros while stopped. Any thread.
    virtual AudioLevel level() const = 0;
};

class AudioInput {
public:
    virtual ~AudioInput() = default;
    // Called on the capture thread with one filled buffer (bytes of samples).
    using BufferFilled = std::function<void(const qint16 *samples, std::size_t bytes)>;
    // A stopped capture queue on the default input: sampleRate Hz, mono,
    // signed 16-bit, buffers of bufferBytes. nullptr when the machine has no
    // usable input device.
    virtual std::unique_ptr<AudioCaptureQueue> newInputQueue(double sampleRate, int bufferBytes,
                                                             BufferFilled filled) = 0;
};
