/*
 * Emulates the Bluetooth host controller and its device inquiry from the profile's "bluetooth"
 * section. SimBluetoothHost keeps a mutex-guarded State, and ensureLoaded refills it whenever the
 * profile's generation changes. Every host accessor takes the lock and loads before it reads or
 * writes, so test overrides live only until the next reload. An inquiry asks the host for power
 * and devices at start and turns them into SimClock events: started now, one found per device at
 * its offset, and complete at the inquiry length. Each event id is kept so that stop, a restart or
 * destruction can cancel the ones still due.
 */
#include "platform/sim/SimBluetooth.h"
#include "platform/sim/MachineProfile.h"
#include "platform/Bluetooth.h"
#include <QJsonArray>
#include <QJsonObject>
#include <QMutex>

struct SimBluetoothHost::State {
    QMutex mutex;
    // Kept apart from the generation so the first load happens even when the profile's generation
    // equals the initial zero; clearOverrides clears it to force a reload.
    bool loaded = false;
    quint64 generation = 0;
    QList<QVariantMap> controllers;
    bool matchingFails = false;
    // powerState still reports off while no controller is listed, whatever this holds.
    bool powered = true;
    QList<QVariantMap> devices;
};

namespace {

using State = SimBluetoothHost::State;

void ensureLoaded(State &s)
{
    const MachineProfile &p = MachineProfile::current();
    // Skipped only when already loaded for the current generation, so overrides set since then
    // survive.
    if (s.loaded && s.generation == p.generation()) return;
    s.loaded = true;
    s.generation = p.generation();
    s.controllers.clear();
    s.devices.clear();
    const QJsonObject o = p.section(QStringLiteral("bluetooth")).toObject();
    for (const QJsonValue &v : o.value(QStringLiteral("controllers")).toArray())
        s.controllers.append(v.toObject().toVariantMap());
    s.matchingFails = o.value(QStringLiteral("matchingFails")).toBool(false);
    // Without "powered", a profile with controllers starts powered and one without starts off.
    s.powered = o.value(QStringLiteral("powered")).toBool(!s.controllers.isEmpty());
    for (const QJsonValue &v : o.value(QStringLiteral("inquiry")).toObject().value(QStringLiteral("devices")).toArray())
        s.devices.append(v.toObject().toVariantMap());
}
}   // namespace

SimBluetoothHost::SimBluetoothHost() : m_state(std::make_unique<State>()) {}

SimBluetoothHost::~SimBluetoothHost() = default;

bool SimBluetoothHost::controllerProperties(QList<QVariantMap> *out) const
{
    State &s = *m_state;
    QMutexLocker lock(&s.mutex);
    ensureLoaded(s);
    // A failed match returns false and leaves out untouched.
    if (s.matchingFails) return false;
    if (out) *out = s.controllers;
    return true;
}

bool SimBluetoothHost::powerState() const
{
    State &s = *m_state;
    QMutexLocker lock(&s.mutex);
    ensureLoaded(s);
    // Example: after setPowerState(true) on a profile with no controllers, this still reads false.
    return s.powered && !s.controllers.isEmpty();
}

void SimBluetoothHost::setPowerState(bool on)
{
    State &s = *m_state;
    QMutexLocker lock(&s.mutex);
    ensureLoaded(s);
    s.powered = on;
}

void SimBluetoothHost::setMatchingFailsForTesting(bool fails)
{
    State &s = *m_state;
    QMutexLocker lock(&s.mutex);
    ensureLoaded(s);
    s.matchingFails = fails;
}

void SimBluetoothHost::setDevicesForTesting(const QList<QVariantMap> &devices)
{
    State &s = *m_state;
    QMutexLocker lock(&s.mutex);
    ensureLoaded(s);
    s.devices = devices;
}

void SimBluetoothHost::clearOverrides()
{
    State &s = *m_state;
    QMutexLocker lock(&s.mutex);
    // Forces a reload even with the generation unchanged, which drops the powered, matchingFails
    // and device overrides.
    s.loaded = false;
    ensureLoaded(s);
}

QList<QVariantMap> SimBluetoothHost::inquiryDevices() const
{
    State &s = *m_state;
    QMutexLocker lock(&s.mutex);
    ensureLoaded(s);
    return s.devices;
}

std::unique_ptr<BluetoothDeviceInquiry> SimBluetoothHost::newInquiry(QObject *parent)
{
    return std::make_unique<SimBluetoothDeviceInquiry>(*this, parent);
}

SimBluetoothDeviceInquiry::SimBluetoothDeviceInquiry(SimBluetoothHost &host, QObject *parent)
    : BluetoothDeviceInquiry(parent),
      m_host(host)
{
}

// Cancelled here because each pending event captures this.
SimBluetoothDeviceInquiry::~SimBluetoothDeviceInquiry() { cancelEvents(); }

void SimBluetoothDeviceInquiry::cancelEvents()
{
    for (int id : std::as_const(m_events)) SimClock::cancel(id);
    m_events.clear();
}

quint32 SimBluetoothDeviceInquiry::start()
{
    // A restart drops every event of the previous run before scheduling the new ones.
    cancelEvents();
    m_running = true;
    const double t0 = SimClock::elapsedSeconds();
    m_events.append(SimClock::callAt(t0, this, [this] { emit deviceInquiryStarted(); }));
    if (!m_host.powerState()) {
        constexpr quint32 kNotPowered = 0xE00002D8;
        // When unpowered, the completion still arrives at the start time, and the same code is
        // also returned at once.
        m_events.append(SimClock::callAt(t0, this, [this] {
            m_running = false;
            m_events.clear();
            emit deviceInquiryComplete(kNotPowered, false);
        }));
        return kNotPowered;
    }
    for (const QVariantMap &d : m_host.inquiryDevices()) {
        const double at = d.value(QStringLiteral("at")).toDouble();
        // Example: with the default length of 10, a device at 2.5 is found at t0 + 2.5, and one at
        // 10 or later is never found.
        if (at >= m_length) continue;
        const QVariant nameValue = d.value(QStringLiteral("name"));
        // A missing or null name reaches the signal as a null QString rather than an empty one.
        const QString name = nameValue.isNull() ? QString() : nameValue.toString();
        const QString address = d.value(QStringLiteral("address")).toString();
        m_events.append(
            SimClock::callAt(t0 + at, this, [this, name, address] { emit deviceInquiryDeviceFound(name, address); }));
    }
    // The completion clears m_events itself, so a later stop or restart has nothing left to
    // cancel.
    m_events.append(SimClock::callAt(t0 + m_length, this, [this] {
        m_running = false;
        m_events.clear();
        emit deviceInquiryComplete(0, false);
    }));
    return 0;
}

void SimBluetoothDeviceInquiry::stop()
{
    cancelEvents();
    m_running = false;
}
