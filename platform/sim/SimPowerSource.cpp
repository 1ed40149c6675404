/*
 * Serves a battery power source from the profile's battery section, loaded lazily under a mutex
 * and reloaded whenever the profile generation changes. Callers go mainPort, then firstService
 * with that port, then properties with that service, and each step answers with a fixed handle or
 * a failure. Properties are the profile's base values with every timeline step that is due by the
 * clock laid over them, unless a test override replaces them. The failure flags and the override
 * share State with the profile data and are dropped on each reload.
 */
#include "platform/sim/SimPowerSource.h"
#include "platform/sim/MachineProfile.h"
#include <QJsonArray>
#include <QJsonObject>
#include <QMutex>
#include <algorithm>

namespace {
// Fixed handles: firstService answers only for kPort or 0, and properties answers only for
// kService.
constexpr quint32 kPort = 0xB07;
constexpr quint32 kService = 0xBA77;

struct Step {
    double at;
    QVariantMap set;
};

}   // namespace

struct SimPowerSource::State {
    QMutex mutex;
    bool loaded = false;
    quint64 generation = 0;
    std::optional<QVariantMap> base;
    QList<Step> timeline;
    bool overridden = false;
    std::optional<QVariantMap> override_;
    bool portFailure = false;
    bool readFailure = false;
};

namespace {

using State = SimPowerSource::State;

// Caller holds the lock. Test controls are reset before parsing, so a profile without a battery
// object leaves base empty and firstService then returns 0. A step without "at" counts from 0. The
// stable sort keeps file order among equal times, so of two steps at the same time the one listed
// later wins.
void ensureLoaded(State &s)
{
    const MachineProfile &p = MachineProfile::current();
    if (s.loaded && s.generation == p.generation()) return;
    s.base.reset();
    s.timeline.clear();
    s.overridden = false;
    s.override_.reset();
    s.portFailure = false;
    s.readFailure = false;
    s.loaded = true;
    s.generation = p.generation();
    const QJsonValue section = p.section(QStringLiteral("battery"));
    if (!section.isObject()) return;
    const QJsonObject o = section.toObject();
    s.base = o.value(QStringLiteral("properties")).toObject().toVariantMap();
    for (const QJsonValue &v : o.value(QStringLiteral("timeline")).toArray())
        s.timeline.append({v.toObject().value(QStringLiteral("at")).toDouble(),
                           v.toObject().value(QStringLiteral("set")).toObject().toVariantMap()});
    std::stable_sort(s.timeline.begin(), s.timeline.end(), [](const Step &a, const Step &b) { return a.at < b.at; });
}

// Once a test override is set it wins, even when it is nullopt, and a nullopt override hides the
// service.
const std::optional<QVariantMap> &current(const State &s) { return s.overridden ? s.override_ : s.base; }
}   // namespace

SimPowerSource::SimPowerSource() : m_state(std::make_unique<State>()) {}

SimPowerSource::~SimPowerSource() = default;

quint32 SimPowerSource::mainPort(quint32 *port)
{
    State &s = *m_state;
    QMutexLocker lock(&s.mutex);
    ensureLoaded(s);
    if (s.portFailure) {
        if (port) *port = 0;
        return 0xE00002BC;
    }
    if (port) *port = kPort;
    return 0;
}

quint32 SimPowerSource::firstService(quint32 port)
{
    State &s = *m_state;
    QMutexLocker lock(&s.mutex);
    ensureLoaded(s);
    if (port != 0 && port != kPort) return 0;
    return current(s) ? kService : 0;
}

std::optional<QVariantMap> SimPowerSource::properties(quint32 service)
{
    State &s = *m_state;
    QMutexLocker lock(&s.mutex);
    ensureLoaded(s);
    if (service != kService || s.readFailure || !current(s)) return std::nullopt;
    QVariantMap out = *current(s);
    // Steps apply to profile values only, in time order. Example: base {Cap: 100}, with steps at
    // 10 {Cap: 90} and at 20 {Cap: null}; at 15 seconds Cap is 90, and at 25 Cap is gone.
    if (!s.overridden) {
        const double now = SimClock::elapsedSeconds();
        for (const Step &st : s.timeline) {
            if (st.at > now) break;
            for (auto it = st.set.cbegin(); it != st.set.cend(); ++it) {
                if (it.value().isNull()) out.remove(it.key());
                else out.insert(it.key(), it.value());
            }
        }
    }
    return out;
}

void SimPowerSource::setPropertiesForTesting(const std::optional<QVariantMap> &properties)
{
    State &s = *m_state;
    QMutexLocker lock(&s.mutex);
    ensureLoaded(s);
    s.overridden = true;
    s.override_ = properties;
}

void SimPowerSource::setMainPortFailure(bool fail)
{
    State &s = *m_state;
    QMutexLocker lock(&s.mutex);
    ensureLoaded(s);
    s.portFailure = fail;
}

void SimPowerSource::setReadFailure(bool fail)
{
    State &s = *m_state;
    QMutexLocker lock(&s.mutex);
    ensureLoaded(s);
    s.readFailure = fail;
}

void SimPowerSource::clearOverrides()
{
    State &s = *m_state;
    QMutexLocker lock(&s.mutex);
    // Clearing loaded forces a full reload even when the generation is unchanged.
    s.loaded = false;
    ensureLoaded(s);
}
