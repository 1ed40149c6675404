/*
 * Runs the code reader's own capture: start() asks the platform's CameraFrames service for frames
 * of the chosen camera, and each frame goes to the decoding queue. A decoded code reaches the
 * delegate on the main thread only while the capture still runs. stop() first drops the answers of
 * frames already taken, so no code arrives after it.
 */
#include "tests/audio_camera/CodeCapture.h"
#include "platform/Camera.h"
#include "platform/CameraFrames.h"
#include "platform/Platform.h"

CodeCapture::CodeCapture(QObject *parent) : QObject(parent), m_queue(QStringLiteral("CodeReaderQueue")) {}

CodeCapture::~CodeCapture() { stop(); }

int CodeCapture::front() const
{
    const Camera *camera = Platform::find<Camera>();
    if (!camera) return -1;
    const QList<VideoDevice> devices = camera->videoDevices();
    for (int i = 0; i < devices.size(); ++i)
        if (devices[i].builtIn) return i;
    // With no built-in camera the first device is used; -1 comes only from an empty list.
    return devices.isEmpty() ? -1 : 0;
}

bool CodeCapture::start()
{
    // Any earlier capture is ended first, so a second start() replaces the capture and does not
    // add one.
    stop();
    CameraFrames *frames = Platform::find<CameraFrames>();
    const Camera *camera = Platform::find<Camera>();
    if (!frames || !camera) return false;
    const QList<VideoDevice> devices = camera->videoDevices();
    // An index out of range, such as the default -1, gives an empty id, which is passed on as it
    // is.
    const QString uniqueId = m_device >= 0 && m_device < devices.size() ? devices[m_device].uniqueID : QString();
    m_running = frames->start(uniqueId, this, [this](const QImage &image) { frame(image); });
    return m_running;
}

void CodeCapture::stop()
{
    // This comes before the running check, so answers still in flight are dropped even when the
    // capture has already ended.
    m_queue.invalidate();
    if (!m_running) return;
    m_running = false;
    if (CameraFrames *frames = Platform::find<CameraFrames>()) frames->stop(this);
}

void CodeCapture::frame(const QImage &image)
{
    if (!m_running) return;
    // The answer runs only while the queue, a member, lives: this is alive then.
    m_queue.submit(image, [this](const QImage &f) -> std::function<void()> {
        const auto code = CodeReader::decode(f);
        // No code gives an empty answer, and the queue runs nothing on the main thread.
        if (!code) return {};
        return [this, code = *code] {
            // Checked again on the main thread, as stop() may come between decoding and this
            // answer.
            if (m_running && m_delegate) m_delegate(code);
        };
    });
}
