/*
 * Delivers camera frames from the profile's "camera" section. start checks the requested device,
 * its errors and the camera authorization. It then either hands the context to the host camera or
 * records a Run keyed by context and schedules its first frame on SimClock at the start time. Each
 * delivery schedules the next frame on the interval grid before it looks up the timeline's image,
 * so a receiver may stop or restart the run from inside its callback. Images are decoded once per
 * name and cached until the profile's generation changes.
 */
#include "platform/sim/SimCameraFrames.h"
#include "platform/Camera.h"
#include "platform/Platform.h"
#include "platform/host/HostCameraFrames.h"
#include "platform/sim/MachineProfile.h"
#include <QJsonArray>
#include <QJsonObject>
#include <cmath>
#include <optional>
#include <utility>

namespace {
constexpr double kDefaultInterval = 0.1;   // 10 frames a second
// An interval that is below this or not finite falls back to the default.
constexpr double kShortestInterval = 0.01;

QJsonObject section() { return MachineProfile::current().section(QStringLiteral("camera")).toObject(); }

double frameInterval(const QJsonObject &camera)
{
    const double every = camera.value(QLatin1String("frameInterval")).toDouble(kDefaultInterval);
    return std::isfinite(every) && every >= kShortestInterval ? every : kDefaultInterval;
}

// The device a start asks for: by unique id, or the default one.
std::optional<QJsonObject> device(const QJsonObject &camera, const QString &uniqueId)
{
    const QJsonArray devices = camera.value(QLatin1String("devices")).toArray();
    if (devices.isEmpty()) return std::nullopt;
    // Without an id, the section's "default" is looked for, and failing that the first device is
    // used.
    const QString wanted = uniqueId.isEmpty() ? camera.value(QLatin1String("default")).toString() : uniqueId;
    for (const QJsonValue &v : devices)
        if (!wanted.isEmpty() && v.toObject().value(QLatin1String("uniqueID")).toString() == wanted)
            return v.toObject();
    // An explicit id that matches no device counts as not connected; there is no fallback to the
    // first device.
    if (!uniqueId.isEmpty()) return std::nullopt;
    return devices.first().toObject();
}

// The image the timeline shows t seconds after the start; empty: none.
QString imageAt(const QJsonObject &camera, double t)
{
    QString name;
    double latest = -1;
    for (const QJsonValue &v : camera.value(QLatin1String("frames")).toArray()) {
        const QJsonObject o = v.toObject();
        const double at = o.value(QLatin1String("at")).toDouble(0);
        // The latest frame at or before t wins, and because of ">=" the later of two frames at the
        // same time wins. Example: with frames at 0 and 2 and t 1.5, the frame at 0 is shown.
        if (at <= t && at >= latest) {
            latest = at;
            name = o.value(QLatin1String("image")).toString();
        }
    }
    return name;
}

void setError(QString *error, const QString &text)
{
    if (error) *error = text;
}
}   // namespace

SimCameraFrames::SimCameraFrames() = default;
SimCameraFrames::~SimCameraFrames()
{
    // The pending event of each run captures this.
    for (const Run &run : std::as_const(m_runs)) SimClock::cancel(run.event);
}

bool SimCameraFrames::start(const QString &uniqueId, QObject *context, std::function<void(const QImage &)> frame,
                            QString *error)
{
    setError(error, QString());
    if (!context || !frame) return false;
    // At most one run per context: a new start replaces the old one.
    stop(context);
    const QJsonObject camera = section();
    const auto dev = device(camera, uniqueId);
    if (!dev) {
        setError(error, QStringLiteral("The camera is not connected."));
        return false;
    }
    const QString inputError = dev->value(QLatin1String("inputError")).toString();
    if (!inputError.isEmpty()) {
        setError(error, inputError);
        return false;
    }
    // Without the owner's consent, or on a device that gives none, there is
    // no input and no error.
    const Camera *access = Platform::find<Camera>();
    // "noInput", or an authorization other than Authorized, returns false with the error left
    // empty. With no Camera service registered, authorization is not checked.
    if (dev->value(QLatin1String("noInput")).toBool(false)
        || (access && access->authorizationStatus() != int(CameraAuthorization::Authorized)))
        return false;

    if (camera.value(QLatin1String("frames")).toString() == QLatin1String("host")) {
        // Created on first use and reused by later host starts.
        if (!m_host) m_host = std::make_unique<HostCameraFrames>();
        return m_host->start(QString(), context, std::move(frame), error);
    }

    Run run;
    run.context = context;
    run.id = m_nextId++;
    run.startedAt = SimClock::elapsedSeconds();
    run.frame = std::move(frame);
    auto it = m_runs.insert(context, std::move(run));
    // m_guard as receiver ends these connections when this object goes. The id check erases only
    // the run the connection was made for, because connections from earlier starts with the same
    // context stay connected after a restart.
    QObject::connect(context, &QObject::destroyed, &m_guard, [this, context, id = it->id] {
        auto found = m_runs.find(context);
        if (found != m_runs.end() && found->id == id) m_runs.erase(found);
    });
    // The first frame is due at the start time itself.
    schedule(*it, it->startedAt);
    return true;
}

void SimCameraFrames::stop(QObject *context)
{
    // Also stopped on the host, since the context may have been handed there.
    if (m_host) m_host->stop(context);
    auto it = m_runs.find(context);
    if (it == m_runs.end()) return;
    SimClock::cancel(it->event);
    m_runs.erase(it);
}

void SimCameraFrames::schedule(Run &run, double at)
{
    QObject *context = run.context;
    const quint64 id = run.id;
    run.event = SimClock::callAt(at, context, [this, context, id] { deliver(context, id); });
}

void SimCameraFrames::deliver(QObject *context, quint64 id)
{
    auto it = m_runs.find(context);
    // A stale event, from a run since stopped or restarted or whose context is gone, does nothing.
    if (it == m_runs.end() || it->id != id || !it->context) return;
    const QJsonObject camera = section();
    const double interval = frameInterval(camera);
    const double since = SimClock::elapsedSeconds() - it->startedAt;
    // The next frame first: the receiver may stop or restart this delivery.
    schedule(*it, it->startedAt + (std::floor(since / interval + 1e-9) + 1) * interval);
    const QString name = imageAt(camera, since);
    // No image yet, or one that fails to load, skips this frame only, because the next one is
    // already scheduled.
    if (name.isEmpty()) return;
    const QImage picture = image(name);
    if (picture.isNull()) return;
    const auto frame = it->frame;   // a copy: the call may end this run
    frame(picture);
}

QImage SimCameraFrames::image(const QString &name)
{
    const MachineProfile &profile = MachineProfile::current();
    // A new profile drops every cached image.
    if (m_cacheGeneration != profile.generation()) {
        m_cache.clear();
        m_cacheGeneration = profile.generation();
    }
    const auto cached = m_cache.constFind(name);
    if (cached != m_cache.constEnd()) return *cached;
    // The profile's own folder first, then the pictures every profile shares.
    QImage picture;
    if (profile.hasFile(name)) picture = QImage::fromData(profile.file(name));
    else if (const QString shared = MachineProfile::resourceFile(name); !shared.isEmpty()) picture.load(shared);
    m_cache.insert(name, picture);   // a missing or broken file is looked for once
    return picture;
}
