#pragma once
// The code reader with its own camera capture: it reads frames of the camera
// it is given (through the machine's CameraFrames), decodes codes of every
// common format on a queue of its own and hands each decoded result to its
// delegate on the main thread. The camera item never shows its picture.
#include "tests/audio_camera/FrameAnalysis.h"
#include "tests/audio_camera/FrameQueue.h"
#include <QObject>
#include <functional>

class CodeCapture : public QObject {
    Q_OBJECT
public:
    explicit CodeCapture(QObject *parent = nullptr);
    ~CodeCapture() override;

    // Index of the front (built-in) camera in the machine's device list, -1 when none.
    int front() const;
    void setCaptureDevice(int index) { m_device = index; }
    int captureDevice() const { return m_device; }
    // The platform's focus modes; 2 is continuous auto-focus. Kept for a camera that has one.
    void setFocusMode(int mode) { m_focusMode = mode; }
    int focusMode() const { return m_focusMode; }
    void setDelegate(std::function<void(const DecodedCode &)> delegate) { m_delegate = std::move(delegate); }

    // False when no capture can be made (no camera, no frames service).
    bool start();
    void stop();
    bool running() const { return m_running; }
    // The decoding queue (tests wait on it).
    FrameQueue &queue() { return m_queue; }

private:
    void frame(const QImage &image);
    int m_device = -1;
    int m_focusMode = 0;
    bool m_running = false;
    std::function<void(const DecodedCode &)> m_delegate;
    FrameQueue m_queue;
};
