#pragma once
// Frames of this machine's own camera through Qt Multimedia, for a machine
// that has one. Frames reach the receiver on the main thread; one waits at a
// time, later ones replace it (a slow receiver sees the newest frame).
#include "platform/CameraFrames.h"
#include <QHash>
#include <QPointer>

class HostCameraFrames : public CameraFrames {
public:
    HostCameraFrames();
    ~HostCameraFrames() override;

    bool start(const QString &uniqueId, QObject *context, std::function<void(const QImage &)> frame,
               QString *error = nullptr) override;
    void stop(QObject *context) override;

private:
    QHash<QObject *, QPointer<QObject>> m_runs;   // context -> its capture (a child of the context)
};
