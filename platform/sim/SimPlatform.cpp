/*
 * Builds the simulated machine backend. Small service classes each read a section or file of the
 * current MachineProfile on every call, or cache it until the profile's generation changes, and
 * are gathered in Services. SimPlatform configures the profile, registers those and its own
 * members by reference with provide, and passes later services to own as unique_ptr. Commands
 * bridges real host processes to the simulated SMC load, and camera access answers are remembered
 * per profile generation. The Sim namespace reaches the installed backend and builds the keys
 * under which command outputs are recorded.
 */
#include "platform/sim/SimPlatform.h"
#include "platform/host/EvdevKeys.h"
#include "platform/sim/SimAmbientLight.h"
#include "platform/sim/SimDisplayBrightness.h"
#include "platform/host/HostProcesses.h"
#include "platform/host/ProcStatCpuTicks.h"
#include "platform/sim/MachineProfile.h"
#include "platform/sim/OutputParsers.h"
#include "platform/sim/SimAudio.h"
#include "platform/sim/SimBundleScripts.h"
#include "platform/sim/SimCameraFrames.h"
#include "platform/sim/SmcLoad.h"
#include "platform/sim/SimPorts.h"
#include "platform/sim/SimPowerSources.h"
#include "platform/sim/SimTimeline.h"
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
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QMutexLocker>
#include <QTimer>
#include <atomic>
#include <cmath>

namespace {

// A profile's number as sysctl prints it; one beyond 64 bits stays as written
// (converting it would be undefined).
QString wholeNumberText(double d)
{
    // Example: 16384.0 prints "16384", while 1.5, or 1e20 beyond the qint64 bound, prints with up
    // to 17 significant digits as "1.5" or "1e+20".
    if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.2e18) return QString::number(qint64(d));
    return QString::number(d, 'g', 17);
}

QJsonObject sectionObject(const QString &name) { return MachineProfile::current().section(name).toObject(); }

// ---------------------------------------------------------------- sysctl

class SimSysctl : public Sysctl {
public:
    // Locks before refresh, so a reload and lookups from several threads never interleave.
    std::optional<QString> string(const QString &name) const override
    {
        QMutexLocker lock(&m_mutex);
        refresh();
        const auto it = m_values.constFind(name);
        if (it == m_values.constEnd()) return std::nullopt;
        return *it;
    }
    std::optional<qint64> number(const QString &name) const override
    {
        const auto s = string(name);
        if (!s) return std::nullopt;
        // Parsing is left to OutputParsers, so a number written in sysctl.json and one captured in
        // sysctl.txt read alike.
        return OutputParsers::sysctlNumber(*s);
    }

private:
    void refresh() const
    {
        const MachineProfile &p = MachineProfile::current();
        // m_loaded is needed because the profile's generation may equal the initial 0.
        if (m_generation == p.generation() && m_loaded) return;
        m_generation = p.generation();
        m_loaded = true;
        // The captured output gives the base values.
        m_values = OutputParsers::parseSysctl(p.file(QStringLiteral("sysctl.txt")));
        // Values in sysctl.json adjust the captured output.
        const QJsonObject o = p.section(QStringLiteral("sysctl")).toObject();
        for (auto it = o.begin(); it != o.end(); ++it) {
            // A null entry removes a captured key, and a number is rewritten through
            // wholeNumberText. Any other value becomes its string, which QJsonValue::toString
            // gives as empty for booleans, arrays and objects.
            if (it.value().isNull()) m_values.remove(it.key());
            else if (it.value().isDouble()) m_values.insert(it.key(), wholeNumberText(it.value().toDouble()));
            else m_values.insert(it.key(), it.value().toString());
        }
    }
    mutable QMutex m_mutex;
    mutable quint64 m_generation = 0;
    mutable bool m_loaded = false;
    mutable QMap<QString, QString> m_values;
};

// ---------------------------------------------------------------- S.M.A.R.T.

class SimSmart : public SmartReader {
public:
    std::optional<QByteArray> readAtaSmartData(RegistryId device) const override
    {
        const QJsonObject s = source(device);
        // No source for the device, or "fail", counts as a failed read.
        if (s.isEmpty() || s.value(QLatin1String("fail")).toBool()) return std::nullopt;
        std::optional<int> status;
        // An explicit "selfTestStatus" wins over the status parsed from the smartctl file the
        // profile names.
        if (s.contains(QLatin1String("selfTestStatus"))) status = s.value(QLatin1String("selfTestStatus")).toInt();
        else if (s.contains(QLatin1String("smartctl")))
            status = OutputParsers::parseSmartctl(
                         MachineProfile::current().file(s.value(QLatin1String("smartctl")).toString()))
                         .selfTestExecutionStatus;
        if (!status) return std::nullopt;
        // A zero-filled 512-byte block that carries only the low byte of the status, at offset
        // 363.
        QByteArray block(512, '\0');
        block[363] = char(*status & 0xff);
        return block;
    }
    std::optional<QByteArray> readNvmeSmartLog(RegistryId device) const override
    {
        const QJsonObject s = source(device);
        if (s.isEmpty() || s.value(QLatin1String("fail")).toBool()) return std::nullopt;
        OutputParsers::SmartReport r;
        if (s.contains(QLatin1String("smartctl")))
            r = OutputParsers::parseSmartctl(
                MachineProfile::current().file(s.value(QLatin1String("smartctl")).toString()));
        // "criticalWarning" overrides the parsed value; the other fields come only from smartctl.
        if (s.contains(QLatin1String("criticalWarning")))
            r.criticalWarning = s.value(QLatin1String("criticalWarning")).toInt();
        // Without a critical warning from either source there is no log at all, even when a
        // temperature is known.
        if (!r.criticalWarning) return std::nullopt;
        QByteArray log(512, '\0');
        log[0] = char(*r.criticalWarning & 0xff);
        // Example: with no temperature, 35 + 273 = 308 = 0x134, so byte 1 is 0x34 and byte 2 is
        // 0x01.
        const int kelvin = r.temperatureCelsius.value_or(35) + 273;   // bytes 1-2, little-endian
        log[1] = char(kelvin & 0xff);
        log[2] = char((kelvin >> 8) & 0xff);
        log[5] = char(r.percentageUsed.value_or(0) & 0xff);
        return log;
    }

    explicit SimSmart(const SimRegistry &registry) : m_registry(registry) {}

private:
    // The registry decides which profile entry backs each device.
    QJsonObject source(RegistryId device) const { return m_registry.smartSource(device); }
    const SimRegistry &m_registry;
};

// ---------------------------------------------------------------- volumes

class SimVolumes : public Volumes {
public:
    QList<MountedVolume> mountedVolumes() const override
    {
        QList<MountedVolume> out;
        for (const QJsonValue &v : sectionObject(QStringLiteral("volumes")).value(QLatin1String("volumes")).toArray()) {
            const QJsonObject o = v.toObject();
            MountedVolume m;
            QString path = o.value(QLatin1String("path")).toString();
            // Example: "/Volumes/Data" becomes "/Volumes/Data/", so the URL names a directory.
            if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
            m.url = QUrl::fromLocalFile(path);
            m.hidden = o.value(QLatin1String("hidden")).toBool();
            // Sizes are set only when the profile gives numbers; otherwise MountedVolume's own
            // values stay.
            if (o.value(QLatin1String("total")).isDouble())
                m.totalBytes = qint64(o.value(QLatin1String("total")).toDouble());
            if (o.value(QLatin1String("available")).isDouble())
                m.availableBytes = qint64(o.value(QLatin1String("available")).toDouble());
            out.append(m);
        }
        return out;
    }
    QString applicationBundlePath() const override
    {
        return sectionObject(QStringLiteral("volumes"))
            .value(QLatin1String("applicationBundle"))
            .toString(QStringLiteral("/Applications/Corvane.app"));
    }
    std::optional<QVariantMap> diskDescription(const QString &mountPath) const override
    {
        const QJsonObject sec = sectionObject(QStringLiteral("volumes"));
        // "diskArbitration": false answers no description for any path.
        if (sec.value(QLatin1String("diskArbitration")).toBool(true) == false) return std::nullopt;
        const auto norm = [](QString p) {
            while (p.size() > 1 && p.endsWith(QLatin1Char('/'))) p.chop(1);
            return p;
        };
        for (const QJsonValue &v : sec.value(QLatin1String("volumes")).toArray()) {
            const QJsonObject o = v.toObject();
            if (norm(o.value(QLatin1String("path")).toString()) != norm(mountPath)) continue;
            // The first volume with a matching path decides, and one without "description" gives
            // none.
            if (!o.contains(QLatin1String("description"))) return std::nullopt;
            return OutputParsers::registryValueFromJson(o.value(QLatin1String("description"))).toMap();
        }
        return std::nullopt;
    }
};

// ---------------------------------------------------------------- screens

class SimScreens : public Screens {
public:
    QList<ScreenInfo> screens() const override
    {
        QList<ScreenInfo> out;
        const double now = SimClock::elapsedSeconds();
        for (const QJsonValue &v : MachineProfile::current().section(QStringLiteral("screens")).toArray()) {
            const QJsonObject o = v.toObject();
            // A display plugged in and out along the timeline.
            if (now < o.value(QLatin1String("appearAt")).toDouble(0)) continue;
            const double removeAt = o.value(QLatin1String("removeAt")).toDouble(-1);
            if (removeAt >= 0 && now >= removeAt) continue;
            ScreenInfo s;
            s.number = o.value(QLatin1String("number")).toInt();
            s.pixels = QSize(o.value(QLatin1String("width")).toInt(), o.value(QLatin1String("height")).toInt());
            s.physicalMm =
                QSizeF(o.value(QLatin1String("widthMm")).toDouble(), o.value(QLatin1String("heightMm")).toDouble());
            s.backingScaleFactor = o.value(QLatin1String("scale")).toDouble(1);
            // Read as doubles because QJsonValue::toInt returns 0 for numbers outside int range,
            // so vendor and model numbers above that still convert.
            s.vendorNumber = quint32(o.value(QLatin1String("vendor")).toDouble());
            s.modelNumber = quint32(o.value(QLatin1String("model")).toDouble());
            s.builtIn = o.value(QLatin1String("builtIn")).toBool();
            out.append(s);
        }
        return out;
    }
};

// ---------------------------------------------------------------- commands

class SimCommands : public Commands {
public:
    CommandResult run(const QString &program, const QStringList &arguments) override
    {
        CommandResult r;
        r.started = true;
        // Looked up by Sim::commandKey: the program's file name and its arguments joined by
        // spaces.
        const QJsonValue v = MachineProfile::current()
                                 .section(QStringLiteral("commands"))
                                 .toObject()
                                 .value(Sim::commandKey(program, arguments));
        // An unrecorded command counts as started but exits 1 with no output.
        if (v.isUndefined() || v.isNull()) {
            r.exitStatus = 1;
            return r;
        }
        // A plain string is shorthand for {"file": ...}.
        const QJsonObject o = v.isObject() ? v.toObject() : QJsonObject{{QStringLiteral("file"), v.toString()}};
        // Inline "output" wins over "file".
        if (o.contains(QLatin1String("output"))) r.output = o.value(QLatin1String("output")).toString().toUtf8();
        else r.output = MachineProfile::current().file(o.value(QLatin1String("file")).toString());
        r.exitStatus = o.value(QLatin1String("status")).toInt(0);
        // "fail" stands for a program that could not start: not started, status -1, no output.
        if (o.value(QLatin1String("fail")).toBool()) {
            r.started = false;
            r.exitStatus = -1;
            r.output.clear();
        }
        return r;
    }
    // Load processes are real processes of this host; the simulated SMC heats
    // up while any of them runs.
    qint64 start(const QString &program, const QStringList &arguments) override
    {
        const qint64 pid = HostProcesses::start(program, arguments);
        // A failed host start adds nothing and leaves the SMC load alone.
        if (pid <= 0) return -1;
        QMutexLocker lock(&m_mutex);
        m_active.insert(pid);
        // The load is switched on with each start, and terminate switches it off only when the set
        // empties.
        SmcLoad::setCpuLoad(true);
        // Unlocked before the signal is queued; the queued call emits processesChanged later, from
        // this object's event loop, after this returns.
        lock.unlock();
        QMetaObject::invokeMethod(this, &Commands::processesChanged, Qt::QueuedConnection);
        return pid;
    }
    bool terminate(qint64 pid) override
    {
        const bool had = HostProcesses::terminate(pid);
        QMutexLocker lock(&m_mutex);
        // Removed even if the host no longer knew the pid, so the load can still end.
        m_active.remove(pid);
        if (m_active.isEmpty()) SmcLoad::setCpuLoad(false);
        lock.unlock();
        // Signalled only when the host had the process.
        if (had) QMetaObject::invokeMethod(this, &Commands::processesChanged, Qt::QueuedConnection);
        return had;
    }
    QList<qint64> running() const override { return HostProcesses::running(); }
    QString programOf(qint64 pid) const override { return HostProcesses::programOf(pid); }

private:
    mutable QMutex m_mutex;
    QSet<qint64> m_active;   // started and not yet asked to end
};

// ---------------------------------------------------------------- system

class SimSystem : public SystemInfo {
public:
    explicit SimSystem(const Sysctl &sysctl) : m_sysctl(sysctl) {}
    QString computerName() const override { return fact("computerName", "Mac"); }
    QString userName() const override { return fact("userName", "operator"); }
    QString fullUserName() const override { return fact("fullUserName", "Operator"); }
    QString operatingSystemVersionString() const override { return fact("osVersionString", ""); }
    quint64 physicalMemory() const override
    {
        // Read from hw.memsize through sysctl, so sysctl.json can adjust it; 0 when there is no
        // number.
        return quint64(m_sysctl.number(QStringLiteral("hw.memsize")).value_or(0));
    }

private:
    const Sysctl &m_sysctl;
    static QString fact(const char *key, const char *fallback)
    {
        return MachineProfile::current().fact(QLatin1String(key)).toString(QLatin1String(fallback));
    }
};

// ---------------------------------------------------------------- network

class SimNetwork : public Network {
public:
    // "available" and "poweredOn" default to true when the profile leaves them out.
    bool wifiAvailable() const override { return wifi().value(QLatin1String("available")).toBool(true); }
    bool wifiPoweredOn() const override { return wifi().value(QLatin1String("poweredOn")).toBool(true); }
    QString currentSsid() const override
    {
        const QJsonObject w = wifi();
        // Powered off means not joined, whatever "ssid" says.
        if (!w.value(QLatin1String("poweredOn")).toBool(true)) return {};
        return w.value(QLatin1String("ssid")).toString();
    }
    // The profile's "rssi"; without one, the joined network's signal from the scan list.
    int interfaceRssi() const override
    {
        const QJsonValue own = wifi().value(QLatin1String("rssi"));
        // Example: with no "rssi", joined to "Home", and a scan listing Home at -60, the result is
        // -60. Powered off, both the ssid and the scan are empty, so the result is 0.
        if (own.isDouble()) return own.toInt();
        const QString ssid = currentSsid();
        for (const WifiNetworkInfo &n : scan())
            if (!ssid.isEmpty() && n.ssid == ssid) return n.rssi;
        return 0;
    }
    QList<WifiNetworkInfo> scan() const override
    {
        QList<WifiNetworkInfo> out;
        if (!wifiPoweredOn()) return out;
        for (const QJsonValue &v : wifi().value(QLatin1String("networks")).toArray()) {
            const QJsonObject o = v.toObject();
            out.append({o.value(QLatin1String("ssid")).toString(), o.value(QLatin1String("rssi")).toInt(),
                        o.value(QLatin1String("channel")).toInt()});
        }
        return out;
    }
    bool reachable(const QString &) const override
    {
        const QJsonObject w = wifi();
        // The host argument is not consulted; reachable needs both the profile's flag and a joined
        // network.
        return w.value(QLatin1String("reachable")).toBool(true) && !currentSsid().isEmpty();
    }
    QStringList interfaceAddresses() const override
    {
        QStringList out;
        for (const QJsonValue &v : wifi().value(QLatin1String("addresses")).toArray())
            out << (v.isObject() ? v.toObject().value(QLatin1String("address")).toString() : v.toString());
        return out;
    }
    QByteArray en0HardwareAddress() const override
    {
        // Kept beside the Bluetooth controller in the profile, as the login reads both.
        const QString text = sectionObject(QStringLiteral("bluetooth")).value(QLatin1String("en0Address")).toString();
        // Colons are removed, then the text is hex-decoded: "00:1a:2b" gives three bytes.
        return QByteArray::fromHex(QString(text).remove(QLatin1Char(':')).toLatin1());
    }

private:
    // The profile's Wi-Fi as it stands on the clock ("timeline": joining, leaving, signal).
    static QJsonObject wifi() { return SimTimeline::sectionNow(QStringLiteral("wifi")); }
};

class SimLocation : public Location {
public:
    // Off unless the profile enables it.
    bool servicesEnabled() const override { return section().value(QLatin1String("enabled")).toBool(false); }
    // The section's own fix, then the "fixes" timeline's latest.
    std::optional<QPointF> coordinate() const override
    {
        const QJsonObject o = section();
        // Needs services enabled and a numeric latitude; a missing longitude reads 0.
        if (!servicesEnabled() || !o.value(QLatin1String("latitude")).isDouble()) return std::nullopt;
        return QPointF(o.value(QLatin1String("latitude")).toDouble(), o.value(QLatin1String("longitude")).toDouble());
    }

private:
    static QJsonObject section()
    {
        return SimTimeline::sectionNow(QStringLiteral("location"), QStringLiteral("fixes"));
    }
};

class SimAuthentication : public Authentication {
public:
    bool canEvaluateBiometrics(int *error) const override
    {
        const QJsonObject o = sectionObject(QStringLiteral("auth"));
        const bool can = o.value(QLatin1String("biometrics")).toBool(false);
        // The error is written only when a pointer is given: 0 on success, otherwise
        // "biometricsError" with -6 as its fallback.
        if (error) *error = can ? 0 : o.value(QLatin1String("biometricsError")).toInt(-6);
        return can;
    }
    void evaluateBiometrics(const QString &, QObject *context, std::function<void(bool, int)> reply) override
    {
        const QJsonObject o = sectionObject(QStringLiteral("auth"));
        const bool ok = o.value(QLatin1String("evaluateResult")).toBool(true);
        const int err = ok ? 0 : o.value(QLatin1String("evaluateError")).toInt(-1);
        const double delay = o.value(QLatin1String("evaluateDelay")).toDouble(1.0);
        // The reply comes after "evaluateDelay", 1 s unless given, on SimClock and tied to
        // context; a null reply is skipped.
        SimClock::callAt(SimClock::elapsedSeconds() + delay, context, [reply, ok, err] {
            if (reply) reply(ok, err);
        });
    }
    bool loginPasswordSet() const override
    {
        // Defaults to true.
        return sectionObject(QStringLiteral("auth")).value(QLatin1String("loginPasswordSet")).toBool(true);
    }
};

// ---------------------------------------------------------------- camera

class SimCamera : public Camera {
public:
    std::optional<VideoDevice> defaultVideoDevice() const override
    {
        const QList<VideoDevice> all = videoDevices();
        if (all.isEmpty()) return std::nullopt;
        // "default" names a device by its unique id; otherwise the first one.
        const QString wanted = section().value(QLatin1String("default")).toString();
        for (const VideoDevice &d : all)
            if (!wanted.isEmpty() && d.uniqueID == wanted) return d;
        return all.first();
    }
    QList<VideoDevice> videoDevices() const override
    {
        QList<VideoDevice> out;
        for (const QJsonValue &v : section().value(QLatin1String("devices")).toArray()) {
            const QJsonObject o = v.toObject();
            VideoDevice d;
            d.localizedName = o.value(QLatin1String("localizedName")).toString();
            d.modelID = o.value(QLatin1String("modelID")).toString();
            d.uniqueID = o.value(QLatin1String("uniqueID")).toString();
            d.builtIn = o.value(QLatin1String("builtIn")).toBool(false);
            if (o.contains(QLatin1String("presets"))) {
                for (const QJsonValue &p : o.value(QLatin1String("presets")).toArray()) d.presets << p.toString();
            } else {
                // Devices without "presets" offer these two.
                d.presets = {QStringLiteral("1280x720"), QStringLiteral("640x480")};
            }
            d.inputError = o.value(QLatin1String("inputError")).toString();
            out.append(d);
        }
        return out;
    }
    int authorizationStatus() const override
    {
        QMutexLocker lock(&m_mutex);
        // An answer from requestAccess counts only while the profile generation it was asked under
        // is still current.
        if (m_answered && m_generation == MachineProfile::current().generation())
            return int(m_granted ? CameraAuthorization::Authorized : CameraAuthorization::Denied);
        // Unlocked before the profile is read.
        lock.unlock();
        return section().value(QLatin1String("authorization")).toInt(int(CameraAuthorization::Authorized));
    }
    void requestAccess(QObject *context, std::function<void(bool)> granted) override
    {
        const QJsonObject o = section();
        const bool yes = o.value(QLatin1String("accessGranted")).toBool(true);
        const double delay = o.value(QLatin1String("accessDelay")).toDouble(0.5);
        // Captured at the request, so an answer that arrives after a profile change is stored
        // under the old generation and ignored.
        const quint64 generation = MachineProfile::current().generation();
        SimClock::callAt(SimClock::elapsedSeconds() + delay, context, [this, granted, yes, generation] {
            {
                // The owner's answer sticks for this machine, as the system remembers it.
                QMutexLocker lock(&m_mutex);
                m_answered = true;
                m_granted = yes;
                m_generation = generation;
            }
            // Called after the lock is released, so the callback may call authorizationStatus.
            if (granted) granted(yes);
        });
    }

private:
    static QJsonObject section() { return sectionObject(QStringLiteral("camera")); }
    mutable QMutex m_mutex;
    bool m_answered = false;
    bool m_granted = false;
    quint64 m_generation = 0;
};

class SimCloudIdentity : public CloudIdentity {
public:
    std::optional<QByteArray> ubiquityIdentityToken() const override
    {
        const QString token =
            sectionObject(QStringLiteral("auth")).value(QLatin1String("cloudIdentityToken")).toString();
        // An empty or missing token means there is none.
        if (token.isEmpty()) return std::nullopt;
        return token.toUtf8();
    }
};

}   // namespace

// ---------------------------------------------------------------- desktop

bool SimDesktop::openUrl(const QUrl &url)
{
    // The simulated Mac has no browser: the request is recorded only.
    if (!url.isValid()) return false;
    // Only valid URLs are recorded.
    openedUrls.append(url);
    return true;
}

void SimDesktop::quit(int exitStatus)
{
    quitRequests.append(exitStatus);
    // A handler set by a test takes the place of ending the application.
    if (quitHandler) quitHandler(exitStatus);
    else QCoreApplication::exit(exitStatus);
}

// ---------------------------------------------------------------- backend

struct SimPlatform::Services {
    // system is built from sysctl, which is declared before it and so constructed first; this
    // member order must stay.
    explicit Services(SimRegistry &registry) : smart(registry), system(sysctl) {}
    SimSysctl sysctl;
    SimSmart smart;
    SimVolumes volumes;
    SimScreens screens;
    SimCommands commands;
    SimSystem system;
    SimNetwork network;
    SimLocation location;
    SimAuthentication authentication;
    SimCamera camera;
    SimCloudIdentity cloudIdentity;
    // The processor load is this host's own, unless a test replaces it.
    struct Ticks : CpuTicks {
        std::optional<CpuLoadSample> sample() const override
        {
            // A test's override wins while set, and storing null returns to the host's own ticks.
            if (CpuTicks *t = override.load()) return t->sample();
            return host.sample();
        }
        ProcStatCpuTicks host;
        // Atomic, so a test may swap it while samples are being taken.
        std::atomic<CpuTicks *> override{nullptr};
    } ticks;
};

// Services gets m_registry by reference before the body runs.
SimPlatform::SimPlatform(const SimOptions &options) : m_services(std::make_unique<Services>(m_registry))
{
    // The profile is configured before any service is registered.
    MachineProfile::configure(options.resourceDir, options.profile);
    // Members and Services fields are registered by reference; later services are handed to own as
    // unique_ptr.
    provide<Registry>(m_registry);
    provide<Sysctl>(m_services->sysctl);
    provide<SmartReader>(m_services->smart);
    provide<Volumes>(m_services->volumes);
    provide<Screens>(m_services->screens);
    provide<Commands>(m_services->commands);
    provide<SystemInfo>(m_services->system);
    provide<Network>(m_services->network);
    provide<Location>(m_services->location);
    provide<Authentication>(m_services->authentication);
    provide<Camera>(m_services->camera);
    provide<CloudIdentity>(m_services->cloudIdentity);
    provide<Desktop>(m_desktop);
    provide<BluetoothHost>(m_bluetooth);
    provide<PowerSource>(m_powerSource);
    provide<SmcUserClient>(m_smc);
    provide<CpuTicks>(m_services->ticks);
    provide<InputEvents>(m_input);
    // Devices the operator plugs in for an item arrive on that item's start.
    QObject::connect(&m_input, &SimInputEvents::operatorStarted, &m_input,
                     [this](const QString &itemKey) { m_registry.operatorStarted(itemKey); });
    provide<HidManager>(m_hid);
    provide<KeyboardBacklight>(m_backlight);
    provide<TouchBar>(m_touchBar);
    provide<UserDefaults>(m_defaults);
    // Services added later are owned here, one line each: own<Interface>(std::make_unique<SimImpl>()).
    own<KernelKeys>(std::make_unique<EvdevKeys>());
    own<AudioInput>(std::make_unique<SimAudioInput>());
    own<AudioOutput>(std::make_unique<SimAudioOutput>());
    own<PowerSources>(std::make_unique<SimPowerSources>());
    own<WifiClient>(std::make_unique<SimWifiClient>());
    own<LocationManager>(std::make_unique<SimLocationManager>());
    own<BluetoothPairing>(std::make_unique<SimBluetoothPairing>());
    own<CameraFrames>(std::make_unique<SimCameraFrames>());
    own<BundleScripts>(std::make_unique<SimBundleScripts>());
    own<AmbientLightController>(std::make_unique<SimAmbientLight>());
    own<DisplayBrightness>(std::make_unique<SimDisplayBrightness>());
}

SimPlatform::~SimPlatform() = default;

// The caller keeps ownership; null restores the host's ticks.
void SimPlatform::setCpuTicksForTesting(CpuTicks *ticks) { m_services->ticks.override.store(ticks); }

SimPlatform &Platform::useSimulated(const SimOptions &options)
{
    auto sim = std::make_unique<SimPlatform>(options);
    SimPlatform &ref = *sim;
    // The returned reference stays valid while the installed backend is kept.
    Platform::install(std::move(sim));
    return ref;
}

namespace Sim {

SimPlatform &platform()
{
    // Only the simulated backend passes; any other installed backend ends the process.
    auto *sim = dynamic_cast<SimPlatform *>(&Platform::backend());
    if (!sim) qFatal("the simulated Mac's controls were used while another machine backend is installed");
    return *sim;
}

QString commandKey(const QString &program, const QStringList &arguments)
{
    // Example: "/usr/sbin/sysctl" with "-n" and "hw.model" gives "sysctl -n hw.model".
    QStringList parts{QFileInfo(program).fileName()};
    parts += arguments;
    return parts.join(QLatin1Char(' '));
}

}   // namespace Sim
