#pragma once
// Frames of a video capture device, for the camera item and the identity-card
// photos. The simulated Mac plays image files named in its profile; a machine
// with a camera gives its real frames.
#include <QImage>
#include <QObject>
#include <QString>
#include <functional>

class CameraFrames {
public:
    virtual ~CameraFrames() = default;
    // Starts delivering frames of the device (empty uniqueId: the default one)
    // to frame, on the main thread, until stop(context) or context dies. False
    // with *error (localized) when no capture can be made.
    virtual bool start(const QString &uniqueId, QObject *context, std::function<void(const QImage &)> frame,
                       QString *error = nullptr) = 0;
    // Ends the delivery started for context; nothing when none runs.
    virtual void stop(QObject *context) = 0;
};
