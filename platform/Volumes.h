#pragma once
// Mounted volumes and their disk-arbitration descriptions.
#include <QList>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <optional>

struct MountedVolume {
    QUrl url;   // file URL of the mount point, ends in "/"
    bool hidden = false;
    std::optional<qint64> totalBytes;   // absent when it cannot be read
    std::optional<qint64> availableBytes;
};

class Volumes {
public:
    virtual ~Volumes() = default;
    virtual QList<MountedVolume> mountedVolumes() const = 0;
    // Where the application bundle lies (for example /Volumes/STICK/Tools/Corvane.app).
    virtual QString applicationBundlePath() const = 0;
    // The disk-arbitration description of the volume mounted at a path
    // ("DADeviceProtocol", "DAVolumeName", ...); nothing when unavailable.
    virtual std::optional<QVariantMap> diskDescription(const QString &mountPath) const = 0;
};
