#pragma once
// Video capture devices and the access to them.
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// One video capture device as the capture framework lists it.
struct VideoDevice {
    QString localizedName;   // "FaceTime HD Camera"
    QString modelID;   // model text; USB cameras carry "VendorID_n ProductID_n"
    QString uniqueID;   // empty when the device reports none
    bool builtIn = false;
    QStringList presets;   // session presets it supports: "1280x720", "640x480"
    QString inputError;   // localized description when no input can be made; else empty

    bool supportsPreset(const QString &preset) const { return presets.contains(preset); }
};

// The capture framework's authorization status for video.
enum class CameraAuthorization { NotDetermined = 0, Restricted = 1, Denied = 2, Authorized = 3 };

class Camera {
public:
    virtual ~Camera() = default;
    // The default video capture device; nothing when the machine has no camera.
    virtual std::optional<VideoDevice> defaultVideoDevice() const = 0;
    // Every video device, in the framework's order.
    virtual QList<VideoDevice> videoDevices() const = 0;
    // Raw status number: 0-3 as CameraAuthorization, anything above is unknown.
    virtual int authorizationStatus() const = 0;
    // Asks the owner for access; granted(yes) on the main thread. Dropped with context.
    virtual void requestAccess(QObject *context, std::function<void(bool)> granted) = 0;
};
