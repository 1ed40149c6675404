#pragma once
// The simulated Mac's camera frames: camera.json's "frames" timeline names
// image files, played from each start on SimClock at "frameInterval"; the
// value "host" hands the delivery to this machine's own camera. A device that
// cannot give an input fails the start as the capture framework would.
#include "platform/CameraFrames.h"
#include <QHash>
#include <QPointer>
#include <memory>

class HostCameraFrames;

class SimCameraFrames : public CameraFrames {
public:
    SimCameraFrames();
    ~SimCameraFrames() override;

    bool start(const QString &uniqueId, QObject *context, std::function<void(const QImage &)> frame,
               QString *error = nullptr) override;
    void stop(QObject *context) override;

    // Deliveries running now (tests).
    int activeCount() const { return int(m_runs.size()); }

private:
    struct Run {
        QPointer<QObject> context;
        quint64 id = 0;
        double startedAt = 0;
        int event = 0;   // the SimClock event of the next frame
        std::function<void(const QImage &)> frame;
    };
    void deliver(QObject *context, quint64 id);
    void schedule(Run &run, double at);
    QImage image(const QString &name);

    QHash<QObject *, Run> m_runs;
    quint64 m_nextId = 1;
    quint64 m_cacheGeneration = 0;
    QHash<QString, QImage> m_cache;
    std::unique_ptr<HostCameraFrames> m_host;
    QObject m_guard;   // ends the contexts' connections with this object
};
