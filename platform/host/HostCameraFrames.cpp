/*
 * Runs one camera capture per receiver context through Qt Multimedia and delivers its frames as
 * images on the capture's thread. start replaces any capture the context already has, picks a
 * camera, and creates a Capture parented to the context, so deleting the context deletes the
 * capture too. m_runs maps each context to a QPointer of its capture; stop deletes one capture and
 * prunes entries whose capture died with its context. Inside a Capture, the sink callback stores
 * the newest frame under a mutex and queues at most one handOver until that hand-over has run.
 */
#include "platform/host/HostCameraFrames.h"
#include <QCamera>
#include <QCameraDevice>
#include <QImage>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMutex>
#include <QMutexLocker>
#include <QVideoFrame>
#include <QVideoSink>

namespace {
// One capture: camera, session and sink, owned by the receiver's context.
class Capture : public QObject {
public:
    Capture(const QCameraDevice &device, QObject *context, std::function<void(const QImage &)> frame)
        : QObject(context),
          m_camera(device),
          m_frame(std::move(frame))
    {
        m_session.setCamera(&m_camera);
        m_session.setVideoSink(&m_sink);
        // The sink may report from the media framework's thread: keep the
        // newest frame and post one hand-over at a time to the main thread.
        connect(
            &m_sink, &QVideoSink::videoFrameChanged, &m_sink,
            [this](const QVideoFrame &f) {
                QMutexLocker lock(&m_mutex);
                m_latest = f;
                // While a hand-over is queued, later frames only replace m_latest: three frames
                // arriving before it runs produce one call, which delivers the third.
                if (m_posted) return;
                m_posted = true;
                QMetaObject::invokeMethod(
                    this, [this] { handOver(); }, Qt::QueuedConnection);
            },
            Qt::DirectConnection);
        connect(&m_camera, &QCamera::errorOccurred, this, [this](QCamera::Error, const QString &) { m_camera.stop(); });
        m_camera.start();
    }
    ~Capture() override
    {
        m_camera.stop();
        // Disconnecting the sink stops the frame callback before the members declared after the
        // sink (the mutex and latest frame) are destroyed, since they go first.
        m_sink.disconnect();
    }

private:
    void handOver()
    {
        QVideoFrame f;
        {
            QMutexLocker lock(&m_mutex);
            f = m_latest;
            m_latest = QVideoFrame();
            // Clearing m_posted under the lock lets the next frame queue a new hand-over; toImage
            // then runs outside the lock, so the sink's thread is not held up by the conversion.
            m_posted = false;
        }
        const QImage image = f.toImage();
        if (!image.isNull() && m_frame) m_frame(image);
    }

    QCamera m_camera;
    QMediaCaptureSession m_session;
    QVideoSink m_sink;
    std::function<void(const QImage &)> m_frame;
    QMutex m_mutex;
    QVideoFrame m_latest;
    bool m_posted = false;
};
}   // namespace

HostCameraFrames::HostCameraFrames() = default;
HostCameraFrames::~HostCameraFrames()
{
    for (const QPointer<QObject> &capture : std::as_const(m_runs)) delete capture.data();
}

bool HostCameraFrames::start(const QString &uniqueId, QObject *context, std::function<void(const QImage &)> frame,
                             QString *error)
{
    if (error) error->clear();
    // Both a context and a callback are required; this failure leaves no error text.
    if (!context || !frame) return false;
    stop(context);
    const QList<QCameraDevice> inputs = QMediaDevices::videoInputs();
    if (inputs.isEmpty()) {
        if (error) *error = QStringLiteral("No camera is connected to this computer.");
        return false;
    }
    // An empty or unmatched id keeps the default input; when there is no default (a null device),
    // the first listed input is used.
    QCameraDevice device = QMediaDevices::defaultVideoInput();
    for (const QCameraDevice &d : inputs)
        if (!uniqueId.isEmpty() && d.id() == uniqueId.toUtf8()) device = d;
    if (device.isNull()) device = inputs.first();
    m_runs.insert(context, new Capture(device, context, std::move(frame)));
    return true;
}

void HostCameraFrames::stop(QObject *context)
{
    // take removes the entry, and deleting a null pointer (a capture already gone) does nothing.
    const QPointer<QObject> capture = m_runs.take(context);
    delete capture.data();
    // Entries of contexts that died with their captures.
    for (auto it = m_runs.begin(); it != m_runs.end();) it = it->isNull() ? m_runs.erase(it) : std::next(it);
}
