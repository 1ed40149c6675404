/*
 * Implements the simulated input services. Operator scripts from the "input" section are played
 * per item key: a start cancels the previous run, records the origin time, and schedules every
 * step's values as SimClock events. Those events hang off one context object per item, so deleting
 * it drops whatever is still due. The keyboard backlight reads its own timeline relative to the
 * "KeyboardLed" script's start, and the HID manager forwards values only while open. User defaults
 * layer written domains over the profile's "defaults" until the profile's generation changes.
 */
#include "platform/sim/SimInput.h"
#include "platform/Platform.h"
#include "platform/InputEvents.h"
#include "platform/TouchBar.h"
#include "platform/sim/MachineProfile.h"
#include "platform/sim/OutputParsers.h"
#include "platform/sim/SimPlatform.h"
#include <QJsonArray>
#include <QTimer>
#include <cmath>

namespace {
QJsonObject profileSection(const QString &name) { return MachineProfile::current().section(name).toObject(); }

ScrollPhase scrollPhaseAt(int i, int count)
{
    // Example: three values give Began, Changed, Ended; a single value gives only Began.
    if (i == 0) return ScrollPhase::Began;
    return i == count - 1 ? ScrollPhase::Ended : ScrollPhase::Changed;
}

QList<QPointF> fingers(const QJsonObject &step)
{
    QList<QPointF> out;
    // Explicit [x, y] pairs, where a missing coordinate reads 0.
    if (step.contains(QLatin1String("points"))) {
        for (const QJsonValue &p : step.value(QLatin1String("points")).toArray()) {
            const QJsonArray xy = p.toArray();
            out << QPointF(xy.at(0).toDouble(), xy.at(1).toDouble());
        }
        return out;
    }
    const int n = step.value(QLatin1String("fingers")).toInt(1);
    // Example: "fingers": 2 gives (0.15, 0.5) and (0.30, 0.5); without the key there is one
    // finger.
    for (int i = 0; i < n; ++i) out << QPointF(0.15 + 0.15 * i, 0.5);
    return out;
}
}   // namespace

// ---------------------------------------------------------------- operator scripts

void SimInputEvents::operatorStarts(const QString &itemKey)
{
    // A restart first drops the previous run's pending events.
    operatorStops(itemKey);
    const double origin = SimClock::elapsedSeconds();
    m_started.insert(itemKey, origin);
    // Parented to this, and the context of every event of this run.
    auto *context = new QObject(this);
    m_running.insert(itemKey, context);
    for (const QJsonValue &v : profileSection(QStringLiteral("input")).value(itemKey).toArray())
        play(v.toObject(), context, origin);
    // Emitted after all events are scheduled, once startedAt already answers with the new origin.
    emit operatorStarted(itemKey);
}

// m_started keeps the last start, so startedAt still answers after a stop. An item never started,
// or already stopped, finds a null pointer to delete.
void SimInputEvents::operatorStops(const QString &itemKey)
{
    // Deleting the context drops every event of the script still due. Safe
    // inside one of its events: the clock runs a copy taken off its list.
    delete m_running.take(itemKey).data();
}

bool SimInputEvents::playsOperator(const QString &itemKey) const
{
    // True whenever the section names the item, even with an empty script.
    return profileSection(QStringLiteral("input")).contains(itemKey);
}

std::optional<double> SimInputEvents::startedAt(const QString &itemKey) const
{
    const auto it = m_started.constFind(itemKey);
    if (it == m_started.constEnd()) return std::nullopt;
    return *it;
}

void SimInputEvents::play(const QJsonObject &step, QObject *context, double origin)
{
    const double at = origin + step.value(QLatin1String("at")).toDouble();
    // Values of one step are spaced this far apart, 0.05 s unless given. Example: "at" 1 with
    // three keys plays them at origin + 1, + 1.05 and + 1.10.
    const double every = step.value(QLatin1String("every")).toDouble(0.05);
    const auto each = [&](const QString &key, const std::function<void(const QJsonValue &, int, int)> &fn) {
        const QJsonArray values = step.value(key).toArray();
        for (int i = 0; i < values.size(); ++i) {
            const QJsonValue value = values.at(i);
            const int count = int(values.size());
            SimClock::callAt(at + i * every, context, [fn, value, i, count] { fn(value, i, count); });
        }
    };
    // Only the first of these kinds found in a step is played, checked in this order; a step with
    // none of them schedules nothing.
    if (step.contains(QLatin1String("keys"))) {
        each(QStringLiteral("keys"), [this](const QJsonValue &v, int, int) {
            const quint16 code = quint16(v.toInt());
            postKey(code, isMacModifierKeyCode(code));
        });
    } else if (step.contains(QLatin1String("hid"))) {
        each(QStringLiteral("hid"), [](const QJsonValue &v, int, int) { Sim::hidManager().deliver(7, v.toInt()); });
    } else if (step.contains(QLatin1String("pressure"))) {
        each(QStringLiteral("pressure"), [this](const QJsonValue &v, int, int) {
            // "nan" stands for a reading that is not a number.
            postPressure(v.isString() ? std::nanf("") : float(v.toDouble()));
        });
    } else if (step.contains(QLatin1String("scroll"))) {
        each(QStringLiteral("scroll"),
             [this](const QJsonValue &v, int i, int n) { postScroll(v.toDouble(), scrollPhaseAt(i, n)); });
    } else if (step.contains(QLatin1String("slider"))) {
        each(QStringLiteral("slider"),
             [](const QJsonValue &v, int, int) { Platform::touchBar().sliderTouched(v.toDouble()); });
    } else if (step.contains(QLatin1String("mouse"))) {
        const QString b = step.value(QLatin1String("mouse")).toString();
        const MouseButton button = b == QLatin1String("left")    ? MouseButton::Left
                                   : b == QLatin1String("right") ? MouseButton::Right
                                                                 : MouseButton::Other;
        // An unknown button name gives Other, and only the press is posted.
        SimClock::callAt(at, context, [this, button] { postMouseDown(button); });
    } else if (step.contains(QLatin1String("touch"))) {
        const QString p = step.value(QLatin1String("touch")).toString();
        // An unknown phase name gives Moved.
        const TouchPhase phase = p == QLatin1String("began")   ? TouchPhase::Began
                                 : p == QLatin1String("ended") ? TouchPhase::Ended
                                                               : TouchPhase::Moved;
        const QList<QPointF> touching = fingers(step);
        SimClock::callAt(at, context, [this, phase, touching] { postTouches(phase, touching); });
    }
}

// ---------------------------------------------------------------- HID manager

bool SimHidManager::open()
{
    m_open = true;
    return true;
}

void SimHidManager::close() { m_open = false; }

void SimHidManager::deliver(int usagePage, int usage)
{
    // Values that arrive while the manager is closed are dropped.
    if (m_open) emit inputValue(usagePage, usage);
}

// ---------------------------------------------------------------- keyboard backlight

QJsonObject SimKeyboardBacklight::section() { return profileSection(QStringLiteral("backlight")); }

bool SimKeyboardBacklight::hasHidDriver() const { return section().value(QLatin1String("hidDriver")).toBool(false); }

SimKeyboardBacklight::Reading SimKeyboardBacklight::readingNow() const
{
    const QJsonObject s = section();
    Reading r;
    // The reading starts at "initial", then each entry due by now applies in array order. Entries
    // must be in time order, because the first future entry ends the loop.
    r.value = qint64(s.value(QLatin1String("initial")).toDouble(0));
    const double since =
        SimClock::elapsedSeconds() - Sim::inputEvents().startedAt(QStringLiteral("KeyboardLed")).value_or(0.0);
    for (const QJsonValue &v : s.value(QLatin1String("values")).toArray()) {
        const QJsonObject e = v.toObject();
        // The 1e-9 lets an entry exactly at now count.
        if (e.value(QLatin1String("at")).toDouble() > since + 1e-9) break;
        // A failed entry keeps the previous value but marks the read failed; a later entry without
        // "fail" clears the failure.
        r.failed = e.value(QLatin1String("fail")).toBool(false);
        if (!r.failed) r.value = qint64(e.value(QLatin1String("value")).toDouble());
    }
    return r;
}

QVariant SimKeyboardBacklight::hidBrightness() const
{
    const QJsonObject s = section();
    // "hidProperty" defaults to true. Without the driver or the property, or on a failed read, the
    // result is an empty QVariant.
    if (!hasHidDriver() || !s.value(QLatin1String("hidProperty")).toBool(true)) return {};
    const Reading r = readingNow();
    if (r.failed) return {};
    return QVariant::fromValue(r.value);
}

// ---------------------------------------------------------------- Touch Bar

bool SimTouchBar::supported() const { return MachineProfile::current().fact(QStringLiteral("touchBar")).toBool(false); }

// ---------------------------------------------------------------- user defaults

void SimUserDefaults::sync() const
{
    const quint64 g = MachineProfile::current().generation();
    if (g == m_generation) return;
    m_generation = g;
    // A new profile drops every written domain.
    m_written.clear();
}

std::optional<QVariantMap> SimUserDefaults::persistentDomain(const QString &name) const
{
    sync();
    const auto it = m_written.constFind(name);
    // A removed domain is stored as an empty optional, so it hides the profile's domain too.
    if (it != m_written.constEnd()) return *it;
    const QJsonValue v =
        profileSection(QStringLiteral("defaults")).value(QLatin1String("domains")).toObject().value(name);
    if (!v.isObject()) return std::nullopt;
    return OutputParsers::registryValueFromJson(v).toMap();
}

QVariant SimUserDefaults::value(const QString &domain, const QString &key) const
{
    const std::optional<QVariantMap> d = persistentDomain(domain);
    return d ? d->value(key) : QVariant();
}

void SimUserDefaults::setPersistentDomain(const QString &name, const QVariantMap &values)
{
    sync();
    m_written.insert(name, values);
}

void SimUserDefaults::removePersistentDomain(const QString &name)
{
    sync();
    m_written.insert(name, std::nullopt);
}

QStringList SimUserDefaults::preferredLanguages() const
{
    QStringList out;
    for (const QJsonValue &v :
         profileSection(QStringLiteral("defaults")).value(QLatin1String("preferredLanguages")).toArray())
        out << v.toString();
    // Falls back to en-US when the profile lists no language.
    if (out.isEmpty()) out << QStringLiteral("en-US");
    return out;
}

QString SimUserDefaults::localeIdentifier() const
{
    return profileSection(QStringLiteral("defaults")).value(QLatin1String("locale")).toString(QStringLiteral("en_US"));
}
