/*
 * Supplies, for each platform interface, an implementation that reports nothing: queries fail or
 * return empty values, and actions do nothing. The CORVANE_ABSENT specializations make
 * Absent::service<Interface>() hand out one lazily created instance per interface. Code written
 * against the interfaces can therefore run the same paths on a machine without these services and
 * get empty data.
 */
#include "platform/Absent.h"
#include "platform/Authentication.h"
#include "platform/Bluetooth.h"
#include "platform/Camera.h"
#include "platform/CloudIdentity.h"
#include "platform/Commands.h"
#include "platform/CpuTicks.h"
#include "platform/Desktop.h"
#include "platform/HidManager.h"
#include "platform/InputEvents.h"
#include "platform/KeyboardBacklight.h"
#include "platform/Location.h"
#include "platform/Network.h"
#include "platform/PowerSource.h"
#include "platform/Registry.h"
#include "platform/Screens.h"
#include "platform/SmartReader.h"
#include "platform/SmcUserClient.h"
#include "platform/Sysctl.h"
#include "platform/SystemInfo.h"
#include "platform/TouchBar.h"
#include "platform/UserDefaults.h"
#include "platform/Volumes.h"
#include <QCoreApplication>
#include <QJsonObject>

namespace {

// Ids from this registry are always 0, and every lookup returns empty, so callers that test an id
// for non-zero skip their reads.
class NoRegistry : public Registry {
public:
    QList<RegistryId> matching(const RegistryMatch &, bool *ok) const override
    {
        // ok is set to false rather than left unchanged, so a caller can tell a failed query from
        // an empty match.
        if (ok) *ok = false;
        return {};
    }
    bool exists(RegistryId) const override { return false; }
    QString className(RegistryId) const override { return {}; }
    QString name(RegistryId) const override { return {}; }
    bool conformsTo(RegistryId, const QString &) const override { return false; }
    QVariantMap properties(RegistryId, bool *ok) const override
    {
        // Callers that check ok, like getInfo's PCI and memory scans, skip the result.
        if (ok) *ok = false;
        return {};
    }
    QVariant property(RegistryId, const QString &) const override { return {}; }
    QVariant searchProperty(RegistryId, const QString &) const override { return {}; }
    RegistryId parent(RegistryId) const override { return 0; }
    QList<RegistryId> children(RegistryId) const override { return {}; }
    RegistryId fromPath(const QString &) const override { return 0; }
    QVariantMap displayInfo(RegistryId) const override { return {}; }
    // Returns 0 as the notification handle and never calls the callback, so a waiting caller gets
    // no first match.
    int addFirstMatchNotification(const RegistryMatch &, QObject *,
                                  std::function<void(const QList<RegistryId> &)>) override
    {
        return 0;
    }
    void removeNotification(int) override {}
    QJsonObject snapshot() const override { return {}; }
};

class NoSysctl : public Sysctl {
public:
    // nullopt for every name, so getInfo records -1 sizes and "unknown" strings.
    std::optional<QString> string(const QString &) const override { return std::nullopt; }
    std::optional<qint64> number(const QString &) const override { return std::nullopt; }
};

class NoSmart : public SmartReader {
public:
    std::optional<QByteArray> readAtaSmartData(RegistryId) const override { return std::nullopt; }
    std::optional<QByteArray> readNvmeSmartLog(RegistryId) const override { return std::nullopt; }
};

class NoVolumes : public Volumes {
public:
    QList<MountedVolume> mountedVolumes() const override { return {}; }
    QString applicationBundlePath() const override { return {}; }
    std::optional<QVariantMap> diskDescription(const QString &) const override { return std::nullopt; }
};

class NoScreens : public Screens {
public:
    QList<ScreenInfo> screens() const override { return {}; }
};

class NoCommands : public Commands {
public:
    // A default CommandResult is returned; getInfo treats a result that did not start, or has
    // empty output, as no answer.
    CommandResult run(const QString &, const QStringList &) override { return {}; }
    // -1 marks a start that failed; terminate and programOf then find no such process.
    qint64 start(const QString &, const QStringList &) override { return -1; }
    bool terminate(qint64) override { return false; }
    QList<qint64> running() const override { return {}; }
    QString programOf(qint64) const override { return {}; }
};

class NoSystemInfo : public SystemInfo {
public:
    QString computerName() const override { return {}; }
    QString userName() const override { return {}; }
    QString fullUserName() const override { return {}; }
    QString operatingSystemVersionString() const override { return {}; }
    // Zero bytes, so getInfo reports 0 GiB of memory.
    quint64 physicalMemory() const override { return 0; }
};

class NoNetwork : public Network {
public:
    bool wifiAvailable() const override { return false; }
    bool wifiPoweredOn() const override { return false; }
    QString currentSsid() const override { return {}; }
    // Returns 0 as the signal strength, together with no SSID and an empty scan.
    int interfaceRssi() const override { return 0; }
    QList<WifiNetworkInfo> scan() const override { return {}; }
    bool reachable(const QString &) const override { return false; }
    QStringList interfaceAddresses() const override { return {}; }
    QByteArray en0HardwareAddress() const override { return {}; }
};

class NoLocation : public Location {
public:
    bool servicesEnabled() const override { return false; }
    std::optional<QPointF> coordinate() const override { return std::nullopt; }
};

class NoAuthentication : public Authentication {
public:
    bool canEvaluateBiometrics(int *error) const override
    {
        if (error) *error = -6;   // biometry not available
        return false;
    }
    void evaluateBiometrics(const QString &, QObject *, std::function<void(bool, int)>) override {}
    bool loginPasswordSet() const override { return false; }
};

class NoCamera : public Camera {
public:
    std::optional<VideoDevice> defaultVideoDevice() const override { return std::nullopt; }
    QList<VideoDevice> videoDevices() const override { return {}; }
    // Restricted rather than undetermined, so callers have no point in requesting access, and
    // requestAccess never calls back.
    int authorizationStatus() const override { return int(CameraAuthorization::Restricted); }
    void requestAccess(QObject *, std::function<void(bool)>) override {}
};

class NoCloudIdentity : public CloudIdentity {
public:
    std::optional<QByteArray> ubiquityIdentityToken() const override { return std::nullopt; }
};

// Even a machine without a desktop service can be left.
class NoDesktop : public Desktop {
public:
    bool openUrl(const QUrl &) override { return false; }
    // Exits the running event loop with this status; if no loop is running, QCoreApplication::exit
    // does nothing.
    void quit(int exitStatus) override { QCoreApplication::exit(exitStatus); }
};

// No controller: every inquiry ends at once with an error, as a powered-off one does.
class NoInquiry : public BluetoothDeviceInquiry {
public:
    using BluetoothDeviceInquiry::BluetoothDeviceInquiry;
    // The length is only stored so it reads back; no inquiry ever uses it.
    void setInquiryLength(int seconds) override { m_length = seconds; }
    int inquiryLength() const override { return m_length; }
    // The completion is queued rather than emitted at once, so a caller that connects after
    // start() returns still receives it; start() also returns the same no-device code immediately.
    quint32 start() override
    {
        QMetaObject::invokeMethod(
            this, [this] { emit deviceInquiryComplete(SmcReturnNoDevice, false); }, Qt::QueuedConnection);
        return SmcReturnNoDevice;
    }
    void stop() override {}
    bool isRunning() const override { return false; }

private:
    int m_length = 0;
};

class NoBluetooth : public BluetoothHost {
public:
    // The output list is cleared so a caller never keeps stale entries, and false reports that
    // nothing was read.
    bool controllerProperties(QList<QVariantMap> *out) const override
    {
        if (out) out->clear();
        return false;
    }
    bool powerState() const override { return false; }
    void setPowerState(bool) override {}
    // Each call returns a fresh inquiry owned by the caller and parented to the given object.
    std::unique_ptr<BluetoothDeviceInquiry> newInquiry(QObject *parent) override
    {
        return std::make_unique<NoInquiry>(parent);
    }
};

class NoPowerSource : public PowerSource {
public:
    quint32 mainPort(quint32 *port) override
    {
        // The port is zeroed together with a not-found return, so a caller that ignores the code
        // still holds no port.
        if (port) *port = 0;
        return SmcReturnNotFound;
    }
    quint32 firstService(quint32) override { return 0; }
    std::optional<QVariantMap> properties(quint32) override { return std::nullopt; }
};

class NoSmc : public SmcUserClient {
public:
    quint32 getMatchingService() override { return 0; }
    // An empty list with a not-found code, when a code is asked for.
    QList<quint32> getMatchingServices(SmcReturn *rc) override
    {
        if (rc) *rc = SmcReturnNotFound;
        return {};
    }
    SmcReturn serviceOpen(quint32, quint32, quint32 *connect) override
    {
        // A zero connection is returned, so the later calls below get no usable handle and report
        // an invalid connection.
        if (connect) *connect = 0;
        return SmcReturnNotFound;
    }
    SmcReturn serviceClose(quint32) override { return SmcReturnInvalidConnection; }
    SmcReturn callMethod(quint32, quint32) override { return SmcReturnInvalidConnection; }
    // No output is produced, and the reported size is zeroed.
    SmcReturn callStructMethod(quint32, quint32, const void *, size_t, void *, size_t *outputSize) override
    {
        if (outputSize) *outputSize = 0;
        return SmcReturnInvalidConnection;
    }
};

class NoCpuTicks : public CpuTicks {
public:
    std::optional<CpuLoadSample> sample() const override { return std::nullopt; }
};

// Adds nothing to the interface and keeps its defaults.
class NoInputEvents : public InputEvents {};

class NoHidManager : public HidManager {
public:
    bool open() override { return false; }
    void close() override {}
    bool isOpen() const override { return false; }
};

class NoKeyboardBacklight : public KeyboardBacklight {
public:
    bool hasHidDriver() const override { return false; }
    QVariant hidBrightness() const override { return {}; }
};

class NoTouchBar : public TouchBar {
public:
    bool supported() const override { return false; }
    void showTestBar() override {}
    void removeTestBar() override {}
    bool testBarShown() const override { return false; }
    void reloadControlStrip() override {}
};

class NoUserDefaults : public UserDefaults {
public:
    // Every preference lookup is empty, and writes and removals are dropped, so a value just set
    // does not read back.
    QVariant value(const QString &, const QString &) const override { return {}; }
    std::optional<QVariantMap> persistentDomain(const QString &) const override { return std::nullopt; }
    void setPersistentDomain(const QString &, const QVariantMap &) override {}
    void removePersistentDomain(const QString &) override {}
    QStringList preferredLanguages() const override { return {}; }
    QString localeIdentifier() const override { return {}; }
};

}   // namespace

// Each specialization creates its object on first call, with thread-safe initialization under C++
// static rules, and never deletes it, so the reference stays valid for the rest of the process.
#define CORVANE_ABSENT(Interface, Impl)                                                                                \
    template <> Interface &Absent::service<Interface>()                                                                \
    {                                                                                                                  \
        static Impl *s = new Impl;                                                                                     \
        return *s;                                                                                                     \
    }

CORVANE_ABSENT(Registry, NoRegistry)
CORVANE_ABSENT(Sysctl, NoSysctl)
CORVANE_ABSENT(SmartReader, NoSmart)
CORVANE_ABSENT(Volumes, NoVolumes)
CORVANE_ABSENT(Screens, NoScreens)
CORVANE_ABSENT(Commands, NoCommands)
CORVANE_ABSENT(SystemInfo, NoSystemInfo)
CORVANE_ABSENT(Network, NoNetwork)
CORVANE_ABSENT(Location, NoLocation)
CORVANE_ABSENT(Authentication, NoAuthentication)
CORVANE_ABSENT(Camera, NoCamera)
CORVANE_ABSENT(CloudIdentity, NoCloudIdentity)
CORVANE_ABSENT(Desktop, NoDesktop)
CORVANE_ABSENT(BluetoothHost, NoBluetooth)
CORVANE_ABSENT(PowerSource, NoPowerSource)
CORVANE_ABSENT(SmcUserClient, NoSmc)
CORVANE_ABSENT(CpuTicks, NoCpuTicks)
CORVANE_ABSENT(InputEvents, NoInputEvents)
CORVANE_ABSENT(HidManager, NoHidManager)
CORVANE_ABSENT(KeyboardBacklight, NoKeyboardBacklight)
CORVANE_ABSENT(TouchBar, NoTouchBar)
CORVANE_ABSENT(UserDefaults, NoUserDefaults)
