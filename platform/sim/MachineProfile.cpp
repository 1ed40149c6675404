#include "platform/sim/MachineProfile.h"
#include "CorvanePaths.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QMutexLocker>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {
const char kDefaultProfile[] = "macbookpro-intel-touchbar";

// Where named profiles live and which one is loaded on first use; set by the
// application before the first use (SimPlatform's options).
struct Origin {
    QMutex mutex;
    QString resourceDir = QStringLiteral(CORVANE_SOURCE_RESOURCE_DIR);
    QString profile;
};

// ---- values of the wrong type or range
// A value the simulated services would misread (a text where a number
// belongs, a number a conversion cannot hold) makes the profile unusable,
// like a syntax error: a wrong value must never read as a working part.

QString shown(const QJsonValue &v)
{
    if (v.isString()) return QLatin1Char('"') + v.toString().left(40) + QLatin1Char('"');
    if (v.isDouble()) return QString::number(v.toDouble(), 'g', 17);
    if (v.isBool()) return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (v.isNull()) return QStringLiteral("null");
    return v.isArray() ? QStringLiteral("a list") : QStringLiteral("an object");
}

// "registry.json: entries[2].smart" + "selfTestStatus", "wifi.json:" + "rssi".
QString field(const QString &at, const char *key)
{
    return at + (at.endsWith(QLatin1Char(':')) ? QLatin1Char(' ') : QLatin1Char('.')) + QLatin1String(key);
}

struct Check {
    QString error;
    // The first problem found, as "file: where must be what, not value".
    void fail(const QString &where, const char *what, const QJsonValue &v)
    {
        if (error.isEmpty()) error = QStringLiteral("%1 must be %2, not %3").arg(where, QLatin1String(what), shown(v));
    }
    void number(const QJsonObject &o, const char *key, const QString &at, double low, double high, bool whole,
                const char *what, bool nullAllowed = false)
    {
        if (!o.contains(QLatin1String(key))) return;
        const QJsonValue v = o.value(QLatin1String(key));
        if (nullAllowed && v.isNull()) return;
        const double d = v.toDouble();
        if (!v.isDouble() || !(d >= low && d <= high) || (whole && d != std::floor(d))) fail(field(at, key), what, v);
    }
};

void checkRegistryEntries(Check &c, const QJsonArray &entries, const QString &at)
{
    for (qsizetype i = 0; i < entries.size() && c.error.isEmpty(); ++i) {
        const QJsonObject e = entries[i].toObject();
        const QString here = QStringLiteral("%1[%2]").arg(at).arg(i);
        const QJsonObject smart = e.value(QLatin1String("smart")).toObject();
        c.number(smart, "selfTestStatus", here + QStringLiteral(".smart"), 0, 255, true,
                 "a whole number from 0 to 255");
        c.number(smart, "criticalWarning", here + QStringLiteral(".smart"), 0, 255, true,
                 "a whole number from 0 to 255");
        checkRegistryEntries(c, e.value(QLatin1String("children")).toArray(), here + QStringLiteral(".children"));
    }
}

// One state of wifi.json (the section itself or a timeline entry, where null removes a field).
void checkWifiState(Check &c, const QJsonObject &w, const QString &at, bool entry)
{
    c.number(w, "rssi", at, -127, 0, true, "a whole number of dBm from -127 to 0", entry);
    c.number(w, "reachability", at, 0, 4294967295.0, true, "null or whole-number flags from 0 to 4294967295", true);
    c.number(w, "transmitRate", at, 0, 1e6, false, "a number of Mbit/s from 0", entry);
    c.number(w, "transmitPower", at, 0, 4294967295.0, true, "a whole number of mW from 0", entry);
    const QJsonArray networks = w.value(QLatin1String("networks")).toArray();
    for (qsizetype i = 0; i < networks.size(); ++i)
        c.number(networks[i].toObject(), "rssi", QStringLiteral("%1[%2]").arg(field(at, "networks")).arg(i), -127, 0,
                 true, "a whole number of dBm from -127 to 0");
}

QString checkValues(const QHash<QString, QJsonValue> &sections)
{
    Check c;
    checkRegistryEntries(
        c, sections.value(QStringLiteral("registry")).toObject().value(QLatin1String("entries")).toArray(),
        QStringLiteral("registry.json: entries"));

    const QJsonObject wifi = sections.value(QStringLiteral("wifi")).toObject();
    checkWifiState(c, wifi, QStringLiteral("wifi.json:"), false);
    const QJsonArray wifiTimeline = wifi.value(QLatin1String("timeline")).toArray();
    for (qsizetype i = 0; i < wifiTimeline.size(); ++i)
        checkWifiState(c, wifiTimeline[i].toObject(), QStringLiteral("wifi.json: timeline[%1]").arg(i), true);

    // Seconds of battery left, -1 (unknown) or -2 (on external power).
    const QJsonObject adapter = sections.value(QStringLiteral("adapter")).toObject();
    const char *estimate = "a number of seconds from 0, -1 (unknown) or -2 (external power)";
    const auto checkEstimate = [&](const QJsonObject &o, const QString &at, bool entry) {
        const QJsonValue v = o.value(QLatin1String("estimate"));
        if (!o.contains(QLatin1String("estimate")) || (entry && v.isNull())) return;
        if (!v.isDouble() || !(v.toDouble() >= 0 || v.toDouble() == -1 || v.toDouble() == -2)
            || !std::isfinite(v.toDouble()))
            c.fail(field(at, "estimate"), estimate, v);
    };
    checkEstimate(adapter, QStringLiteral("adapter.json:"), false);
    const QJsonArray adapterTimeline = adapter.value(QLatin1String("timeline")).toArray();
    for (qsizetype i = 0; i < adapterTimeline.size(); ++i)
        checkEstimate(adapterTimeline[i].toObject(), QStringLiteral("adapter.json: timeline[%1]").arg(i), true);

    const QJsonObject brightness = sections.value(QStringLiteral("brightness")).toObject();
    c.number(brightness, "initial", QStringLiteral("brightness.json:"), 0, 1, false, "a number from 0.0 to 1.0");
    const QJsonArray values = brightness.value(QLatin1String("values")).toArray();
    for (qsizetype i = 0; i < values.size(); ++i)
        c.number(values[i].toObject(), "value", QStringLiteral("brightness.json: values[%1]").arg(i), 0, 1, false,
                 "a number from 0.0 to 1.0");
    return c.error;
}

Origin &origin()
{
    static Origin o;
    return o;
}
QString resourceDir()
{
    Origin &o = origin();
    QMutexLocker lock(&o.mutex);
    return o.resourceDir;
}
}   // namespace

void MachineProfile::configure(const QString &resourceDir, const QString &initialProfile)
{
    Origin &o = origin();
    QMutexLocker lock(&o.mutex);
    if (!resourceDir.isEmpty()) o.resourceDir = resourceDir;
    o.profile = initialProfile;
}

MachineProfile &MachineProfile::stored()
{
    static MachineProfile p;
    return p;
}

std::once_flag &MachineProfile::firstLoad()
{
    static std::once_flag once;
    return once;
}

MachineProfile &MachineProfile::current()
{
    MachineProfile &p = stored();
    std::call_once(firstLoad(), [&p] {
        QString name;
        {
            Origin &o = origin();
            QMutexLocker lock(&o.mutex);
            name = o.profile;
        }
        if (name.isEmpty()) name = QString::fromLatin1(kDefaultProfile);
        QString error;
        const QString folder = resolve(name);
        if (folder.isEmpty() || !p.loadFrom(folder, &error))
            qWarning("machine profile %s not loaded: %s", qPrintable(name),
                     qPrintable(error.isEmpty() ? QStringLiteral("not found") : error));
    });
    return p;
}

QString MachineProfile::resolve(const QString &nameOrPath)
{
    if (nameOrPath.isEmpty()) return {};
    const QFileInfo asPath(nameOrPath);
    if (asPath.isDir() && (nameOrPath.contains(QLatin1Char('/')) || asPath.isAbsolute()))
        return asPath.absoluteFilePath();
    // A bare name: only a folder directly under profiles/.
    if (nameOrPath.contains(QLatin1Char('/')) || nameOrPath.startsWith(QLatin1Char('.'))) return {};
    const QFileInfo named(resourceDir() + QStringLiteral("/profiles/") + nameOrPath);
    return named.isDir() ? named.absoluteFilePath() : QString();
}

bool MachineProfile::load(const QString &nameOrPath, QString *error)
{
    const QString folder = resolve(nameOrPath);
    if (folder.isEmpty()) {
        if (error) *error = QStringLiteral("no profile named %1").arg(nameOrPath);
        return false;
    }
    // The first load is this one: the profile is read once, not first lazily and then again.
    bool first = false, ok = false;
    std::call_once(firstLoad(), [&] {
        first = true;
        ok = stored().loadFrom(folder, error);
    });
    return first ? ok : stored().loadFrom(folder, error);
}

bool MachineProfile::loadFrom(const QString &folder, QString *error)
{
    const QDir dir(folder);
    QJsonObject info;
    QHash<QString, QJsonValue> sections;
    const QStringList jsons = dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    if (!jsons.contains(QStringLiteral("profile.json"))) {
        if (error) *error = QStringLiteral("%1 has no profile.json").arg(folder);
        return false;
    }
    for (const QString &f : jsons) {
        QFile file(dir.filePath(f));
        if (!file.open(QIODevice::ReadOnly)) {
            if (error) *error = QStringLiteral("cannot read %1").arg(file.fileName());
            return false;
        }
        QJsonParseError pe;
        const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &pe);
        if (pe.error != QJsonParseError::NoError) {
            if (error) *error = QStringLiteral("%1: %2 at %3").arg(f, pe.errorString()).arg(pe.offset);
            return false;
        }
        const QJsonValue v = doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
        const QString section = f.chopped(5);
        if (section == QLatin1String("profile")) {
            if (!doc.isObject()) {
                if (error) *error = QStringLiteral("profile.json is not an object");
                return false;
            }
            info = doc.object();
        }
        sections.insert(section, v);
    }
    if (const QString wrong = checkValues(sections); !wrong.isEmpty()) {
        if (error) *error = wrong;
        return false;
    }
    QMutexLocker lock(&m_mutex);
    m_folder = dir.absolutePath();
    m_info = info;
    m_sections = sections;
    m_loaded = true;
    ++m_generation;
    return true;
}

QString MachineProfile::name() const
{
    QMutexLocker lock(&m_mutex);
    const QString n = m_info.value(QLatin1String("name")).toString();
    return n.isEmpty() ? QFileInfo(m_folder).fileName() : n;
}

QString MachineProfile::description() const
{
    QMutexLocker lock(&m_mutex);
    return m_info.value(QLatin1String("description")).toString();
}

QString MachineProfile::folder() const
{
    QMutexLocker lock(&m_mutex);
    return m_folder;
}

bool MachineProfile::isLoaded() const
{
    QMutexLocker lock(&m_mutex);
    return m_loaded;
}

quint64 MachineProfile::generation() const
{
    QMutexLocker lock(&m_mutex);
    return m_generation;
}

QJsonObject MachineProfile::info() const
{
    QMutexLocker lock(&m_mutex);
    return m_info;
}

QJsonValue MachineProfile::fact(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    return m_info.value(key);
}

QJsonValue MachineProfile::section(const QString &name) const
{
    QMutexLocker lock(&m_mutex);
    return m_sections.value(name, QJsonValue(QJsonValue::Null));
}

QString MachineProfile::resourceFile(const QString &relativePath)
{
    const QString root = QDir::cleanPath(resourceDir());
    if (root.isEmpty() || relativePath.isEmpty() || QDir::isAbsolutePath(relativePath)) return {};
    const QString full = QDir::cleanPath(root + QLatin1Char('/') + relativePath);
    if (!full.startsWith(root + QLatin1Char('/')) || !QFileInfo(full).isFile()) return {};
    return full;
}

bool MachineProfile::hasFile(const QString &relativePath) const
{
    const QString folder = this->folder();
    if (folder.isEmpty() || relativePath.isEmpty() || QDir::isAbsolutePath(relativePath)) return false;
    const QString full = QDir::cleanPath(folder + QLatin1Char('/') + relativePath);
    if (!full.startsWith(folder + QLatin1Char('/'))) return false;
    return QFileInfo(full).isFile();
}

QByteArray MachineProfile::file(const QString &relativePath) const
{
    if (!hasFile(relativePath)) return {};
    QFile f(QDir::cleanPath(folder() + QLatin1Char('/') + relativePath));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// ---------------------------------------------------------------------------

SimClock &SimClock::instance()
{
    static SimClock *c = new SimClock;   // lives for the process; its timer is on the main thread
    return *c;
}

SimClock::SimClock()
{
    if (QCoreApplication::instance()) moveToThread(QCoreApplication::instance()->thread());
    m_real.start();
    m_timer.setSingleShot(true);
    m_timer.moveToThread(thread());
    connect(&m_timer, &QTimer::timeout, this, [this] {
        emit timeChanged(elapsedSeconds());
        fireDue();
    });
}

double SimClock::nowLocked() const { return m_manual ? m_manualNow : (m_realOffsetMs + m_real.elapsed()) / 1000.0; }

double SimClock::elapsedSeconds()
{
    SimClock &c = instance();
    QMutexLocker lock(&c.m_timeMutex);
    return c.nowLocked();
}

void SimClock::setManual(bool manual)
{
    SimClock &c = instance();
    {
        QMutexLocker lock(&c.m_timeMutex);
        if (c.m_manual == manual) return;
        if (manual) {
            c.m_manualNow = c.nowLocked();
        } else {
            // Real time continues from the manual position.
            c.m_realOffsetMs = qint64(c.m_manualNow * 1000.0);
            c.m_real.start();
        }
        c.m_manual = manual;
    }
    if (manual) c.m_timer.stop();
    else c.armTimer();
}

bool SimClock::isManual()
{
    SimClock &c = instance();
    QMutexLocker lock(&c.m_timeMutex);
    return c.m_manual;
}

void SimClock::advance(double seconds)
{
    SimClock &c = instance();
    double now;
    {
        QMutexLocker lock(&c.m_timeMutex);
        if (!c.m_manual || !(seconds >= 0)) return;
        c.m_manualNow += seconds;
        now = c.m_manualNow;
    }
    emit c.timeChanged(now);
    c.fireDue();
}

void SimClock::reset()
{
    SimClock &c = instance();
    {
        QMutexLocker lock(&c.m_timeMutex);
        c.m_manualNow = 0;
        c.m_realOffsetMs = 0;
        c.m_real.start();
    }
    emit c.timeChanged(0);
    if (!isManual()) c.armTimer();
}

int SimClock::callAt(double t, QObject *context, std::function<void()> fn)
{
    SimClock &c = instance();
    const int id = c.m_nextId++;
    c.m_events.append(Event{id, t, context, context != nullptr, std::move(fn)});
    if (isManual()) {
        // Due events fire on the next advance, or now when already past.
        if (t <= elapsedSeconds())
            QMetaObject::invokeMethod(
                &c, [&c] { c.fireDue(); }, Qt::QueuedConnection);
    } else {
        QMetaObject::invokeMethod(
            &c, [&c] { c.armTimer(); }, Qt::QueuedConnection);
    }
    return id;
}

void SimClock::cancel(int id)
{
    SimClock &c = instance();
    c.m_events.erase(std::remove_if(c.m_events.begin(), c.m_events.end(), [id](const Event &e) { return e.id == id; }),
                     c.m_events.end());
}

void SimClock::fireDue()
{
    // Fire in time order; an event may schedule or cancel others.
    for (;;) {
        m_events.erase(
            std::remove_if(m_events.begin(), m_events.end(), [](const Event &e) { return e.hasContext && !e.context; }),
            m_events.end());
        const double now = elapsedSeconds();
        int best = -1;
        for (int i = 0; i < m_events.size(); ++i)
            if (m_events[i].at <= now && (best < 0 || m_events[i].at < m_events[best].at)) best = i;
        if (best < 0) break;
        Event e = m_events.takeAt(best);
        if (e.fn) e.fn();
    }
    if (!isManual()) armTimer();
}

void SimClock::armTimer()
{
    if (isManual()) return;
    double next = std::numeric_limits<double>::infinity();
    for (const Event &e : m_events)
        if (!(e.hasContext && !e.context)) next = std::min(next, e.at);
    if (next == std::numeric_limits<double>::infinity()) {
        m_timer.stop();
        return;
    }
    const double wait = std::max(0.0, next - elapsedSeconds());
    m_timer.start(int(std::min(wait * 1000.0 + 1.0, 24.0 * 3600 * 1000)));
}
