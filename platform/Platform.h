#pragma once
// The machine as the application sees it. Each service is a small interface;
// the default backend is the simulated Mac of the current MachineProfile.
// Reach them through Platform::registry(), Platform::sysctl(), ...
// All calls are main-thread unless a comment says otherwise.
#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

// ---------------------------------------------------------------- registry

using RegistryId = quint64;   // 0 is "no entry"

// A matching dictionary: by class (subclasses match), by registry name, and
// with property values that must be equal.
struct RegistryMatch {
    QString className;
    QString name;
    QVariantMap properties;

    static RegistryMatch byClass(const QString &cls) { RegistryMatch m; m.className = cls; return m; }
    static RegistryMatch byName(const QString &n) { RegistryMatch m; m.name = n; return m; }
    RegistryMatch &withProperty(const QString &key, const QVariant &value)
    {
        properties.insert(key, value);
        return *this;
    }
};

class Registry {
public:
    virtual ~Registry() = default;

    // Services present now. *ok is false when the query itself fails.
    virtual QList<RegistryId> matching(const RegistryMatch &match, bool *ok = nullptr) const = 0;
    virtual bool exists(RegistryId id) const = 0;
    virtual QString className(RegistryId id) const = 0;
    virtual QString name(RegistryId id) const = 0;
    virtual bool conformsTo(RegistryId id, const QString &className) const = 0;
    // All properties; *ok false when they cannot be read.
    virtual QVariantMap properties(RegistryId id, bool *ok = nullptr) const = 0;
    virtual QVariant property(RegistryId id, const QString &key) const = 0;
    // The entry's own property, else the first one found below it (depth first).
    virtual QVariant searchProperty(RegistryId id, const QString &key) const = 0;
    virtual RegistryId parent(RegistryId id) const = 0;
    virtual QList<RegistryId> children(RegistryId id) const = 0;
    // "IODeviceTree:/memory" style paths; 0 when absent.
    virtual RegistryId fromPath(const QString &path) const = 0;
    // The display-information dictionary of an "IODisplayConnect" service.
    virtual QVariantMap displayInfo(RegistryId id) const = 0;

    // First-match notification: fn receives the entries that start matching
    // after this call, on the main thread. Dropped with context. Returns a token.
    virtual int addFirstMatchNotification(const RegistryMatch &match, QObject *context,
                                          std::function<void(const QList<RegistryId> &)> fn) = 0;
    virtual void removeNotification(int token) = 0;

    // The whole registry as JSON (one object per root entry, children nested).
    virtual QJsonObject snapshot() const = 0;
};

// ---------------------------------------------------------------- sysctl

class Sysctl {
public:
    virtual ~Sysctl() = default;
    // Thread-safe. Empty optional when the name does not exist.
    virtual std::optional<QString> string(const QString &name) const = 0;
    virtual std::optional<qint64> number(const QString &name) const = 0;
};

// ---------------------------------------------------------------- S.M.A.R.T.

class SmartReader {
public:
    virtual ~SmartReader() = default;
    // The 512-byte ATA S.M.A.R.T. data block of an IOBlockStorageDevice, or
    // nothing when the plug-in, the interface or the read fails.
    virtual std::optional<QByteArray> readAtaSmartData(RegistryId device) const = 0;
    // The 512-byte NVMe S.M.A.R.T. / health log of an IONVMeBlockStorageDevice.
    virtual std::optional<QByteArray> readNvmeSmartLog(RegistryId device) const = 0;
};

// ---------------------------------------------------------------- volumes

struct MountedVolume {
    QUrl url;                          // file URL of the mount point, ends in "/"
    bool hidden = false;
    std::optional<qint64> totalBytes;  // absent when it cannot be read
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

// ---------------------------------------------------------------- screens

struct ScreenInfo {
    int number = 0;                // "NSScreenNumber"
    QSize pixels;                  // current display mode
    QSizeF physicalMm;             // 0 x 0 when unknown
    double backingScaleFactor = 1;
    quint32 vendorNumber = 0;
    quint32 modelNumber = 0;
    bool builtIn = false;
};

class Screens {
public:
    virtual ~Screens() = default;
    // The framework's order; the first is the main screen.
    virtual QList<ScreenInfo> screens() const = 0;
};

// ---------------------------------------------------------------- commands

struct CommandResult {
    bool started = false;
    int exitStatus = -1;
    QByteArray output;             // standard output
};

// Tools run with an argument list, never through a shell.
class Commands : public QObject {
    Q_OBJECT
public:
    // Runs to the end. Thread-safe. An unknown command gives empty output.
    virtual CommandResult run(const QString &program, const QStringList &arguments) = 0;
    // Starts a long-running process (the CPU-load "yes"); returns its id, or -1.
    virtual qint64 start(const QString &program, const QStringList &arguments) = 0;
    // Ends one process that this application started, by its id.
    virtual bool terminate(qint64 pid) = 0;
    virtual QList<qint64> running() const = 0;
    virtual QString programOf(qint64 pid) const = 0;

signals:
    void processesChanged();
};

// ---------------------------------------------------------------- system

class SystemInfo {
public:
    virtual ~SystemInfo() = default;
    virtual QString computerName() const = 0;
    virtual QString userName() const = 0;
    virtual QString fullUserName() const = 0;
    virtual QString operatingSystemVersionString() const = 0;   // "Version 10.15.7 (Build 19H2)"
    virtual quint64 physicalMemory() const = 0;                 // bytes
};

// ---------------------------------------------------------------- network

struct WifiNetworkInfo {
    QString ssid;
    int rssi = 0;
    int channel = 0;
};

class Network {
public:
    virtual ~Network() = default;
    virtual bool wifiAvailable() const = 0;
    virtual bool wifiPoweredOn() const = 0;
    virtual QString currentSsid() const = 0;
    // The Wi-Fi interface's signal strength (RSSI, dBm), whether or not a network is joined.
    virtual int interfaceRssi() const = 0;
    virtual QList<WifiNetworkInfo> scan() const = 0;            // may be called off the main thread
    virtual bool reachable(const QString &host) const = 0;
    virtual QStringList interfaceAddresses() const = 0;
};

// ---------------------------------------------------------------- location

class Location {
public:
    virtual ~Location() = default;
    virtual bool servicesEnabled() const = 0;
    // Latitude/longitude once known; nothing when no fix is available.
    virtual std::optional<QPointF> coordinate() const = 0;
};

// ---------------------------------------------------------------- authentication

class Authentication {
public:
    virtual ~Authentication() = default;
    // Whether the biometric policy can be evaluated; *error receives its code.
    virtual bool canEvaluateBiometrics(int *error) const = 0;
    // Asks the owner; reply(success, errorCode) on the main thread.
    virtual void evaluateBiometrics(const QString &reason, QObject *context,
                                    std::function<void(bool, int)> reply) = 0;
    virtual bool loginPasswordSet() const = 0;
};

// ---------------------------------------------------------------- camera

// One video capture device as the capture framework lists it.
struct VideoDevice {
    QString localizedName;   // "FaceTime HD Camera"
    QString modelID;         // model text; USB cameras carry "VendorID_n ProductID_n"
    QString uniqueID;        // empty when the device reports none
    bool builtIn = false;
    QStringList presets;     // session presets it supports: "1280x720", "640x480"
    QString inputError;      // localized description when no input can be made; else empty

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

// ---------------------------------------------------------------- cloud account

class CloudIdentity {
public:
    virtual ~CloudIdentity() = default;
    // The signed-in account's opaque identity token; nothing when signed out.
    virtual std::optional<QByteArray> ubiquityIdentityToken() const = 0;
};

// ---------------------------------------------------------------- desktop

class Desktop {
public:
    virtual ~Desktop() = default;
    virtual bool openUrl(const QUrl &url) = 0;
    virtual void quit(int exitStatus = 0) = 0;
};

// ---------------------------------------------------------------- accessor

namespace Platform {
Registry &registry();
Sysctl &sysctl();
SmartReader &smart();
Volumes &volumes();
Screens &screens();
Commands &commands();
SystemInfo &system();
Network &network();
Location &location();
Authentication &authentication();
Camera &camera();
CloudIdentity &cloudIdentity();
Desktop &desktop();
} // namespace Platform
