/*
 * Holds the simulated machine's profile, a folder of JSON files that each become a section named
 * after their file, plus a process-wide simulated clock. configure sets where named profiles are
 * looked up and which one to use. current loads that profile once on first use, and an explicit
 * load made before then counts as that first load. Every accessor reads under m_mutex, while
 * loadFrom swaps in all fields together only after every file parses and checkProfileValues
 * passes. SimClock counts real or manually advanced seconds and runs scheduled callbacks in time
 * order, driven by a single-shot timer in real mode or by advance in manual mode.
 */
#include "platform/sim/MachineProfile.h"
#include "CorvanePaths.h"
#include "platform/sim/ProfileChecks.h"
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
// Used by current when configure set no profile name.
const char kDefaultProfile[] = "macbookpro-intel-touchbar";

// Where named profiles live and which one is loaded on first use; set by the
// application before the first use (SimPlatform's options).
struct Origin {
    QMutex mutex;
    QString resourceDir = QStringLiteral(CORVANE_SOURCE_RESOURCE_DIR);
    QString profile;
};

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
    // An empty directory keeps the previous one, but the profile name is always replaced, so an
    // empty name falls back to the default at the first load.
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
    // Runs at most once per process. A failed load only warns and leaves isLoaded false, and
    // current never tries again.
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
    // A folder is taken as a path only when it contains a slash or is absolute, so a bare name
    // that matches a folder in the working directory is still looked up under profiles/.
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
    // If current or an earlier load already used the once flag, this reads the folder again below.
    // Either way, current will not load the configured profile afterwards.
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
    // Files are read in name order; a folder without profile.json fails before any file is opened.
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
        // The section name is the file name without ".json": "display.json" becomes "display", and
        // profile.json is also stored as section "profile".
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
    if (const QString wrong = checkProfileValues(sections); !wrong.isEmpty()) {
        if (error) *error = wrong;
        return false;
    }
    // Nothing is changed until every file has parsed and passed the check, so a failed load leaves
    // the previous profile whole.
    QMutexLocker lock(&m_mutex);
    m_folder = dir.absolutePath();
    m_info = info;
    m_sections = sections;
    m_loaded = true;
    // A rising generation tells readers that the profile was replaced.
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
    // A missing section gives Null rather than Undefined.
    return m_sections.value(name, QJsonValue(QJsonValue::Null));
}

QString MachineProfile::resourceFile(const QString &relativePath)
{
    const QString root = QDir::cleanPath(resourceDir());
    if (root.isEmpty() || relativePath.isEmpty() || QDir::isAbsolutePath(relativePath)) return {};
    // The joined path is cleaned before the prefix test, so ".." segments that climb out fail it:
    // "a/../../x" resolves outside the root and gives an empty string. Only an existing regular
    // file passes.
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
    // The file is opened again after hasFile; if it cannot be read now, the result is empty.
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
    // The clock and its timer are moved to the application's thread when one exists, so timeouts
    // and queued calls run there whichever thread first used the clock.
    if (QCoreApplication::instance()) moveToThread(QCoreApplication::instance()->thread());
    m_real.start();
    m_timer.setSingleShot(true);
    m_timer.moveToThread(thread());
    connect(&m_timer, &QTimer::timeout, this, [this] {
        emit timeChanged(elapsedSeconds());
        fireDue();
    });
}

// In real mode the offset is added to the elapsed real time: an offset of 5000 ms plus 1500 ms
// elapsed reads 6.5 s.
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
            // Entering manual mode freezes the clock at its current reading.
            c.m_manualNow = c.nowLocked();
        } else {
            // Real time continues from the manual position.
            c.m_realOffsetMs = qint64(c.m_manualNow * 1000.0);
            c.m_real.start();
        }
        c.m_manual = manual;
    }
    // In manual mode events fire only from advance or callAt, never from the timer.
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
        // Ignored in real mode; the negated test rejects NaN as well as negative steps.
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
    // reset fires no events; only real mode re-arms the timer for the new timeline.
    if (!isManual()) c.armTimer();
}

int SimClock::callAt(double t, QObject *context, std::function<void()> fn)
{
    SimClock &c = instance();
    const int id = c.m_nextId++;
    c.m_events.append(Event{id, t, context, context != nullptr, std::move(fn)});
    // In manual mode no timer is armed. An event that is already due is fired through a queued
    // call; a later one waits for advance.
    if (isManual()) {
        // Due events fire on the next advance, or now when already past.
        if (t <= elapsedSeconds())
            QMetaObject::invokeMethod(
                &c, [&c] { c.fireDue(); }, Qt::QueuedConnection);
    } else {
        // Queued, so the timer is started on the clock's own thread.
        QMetaObject::invokeMethod(
            &c, [&c] { c.armTimer(); }, Qt::QueuedConnection);
    }
    return id;
}

void SimClock::cancel(int id)
{
    SimClock &c = instance();
    // An unknown or already fired id leaves the list unchanged.
    c.m_events.erase(std::remove_if(c.m_events.begin(), c.m_events.end(), [id](const Event &e) { return e.id == id; }),
                     c.m_events.end());
}

void SimClock::fireDue()
{
    // Fire in time order; an event may schedule or cancel others.
    for (;;) {
        // hasContext separates events given no context from those whose context was destroyed;
        // only the latter are dropped.
        m_events.erase(
            std::remove_if(m_events.begin(), m_events.end(), [](const Event &e) { return e.hasContext && !e.context; }),
            m_events.end());
        // Time is read again on each pass, so time that passes during callbacks counts. The
        // earliest due event is removed before it is called, which lets its callback add or cancel
        // others; ties go to the event added first.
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
    // Next event at 10.0 s and now 9.5 s gives 501 ms. The extra millisecond keeps integer
    // truncation from firing before the event is due, and the one-day cap keeps the value in int
    // range; an early wake finds nothing due and re-arms.
    const double wait = std::max(0.0, next - elapsedSeconds());
    m_timer.start(int(std::min(wait * 1000.0 + 1.0, 24.0 * 3600 * 1000)));
}
