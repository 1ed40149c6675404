#include "platform/Bluetooth.h"
#include "platform/MachineProfile.h"
#include <QJsonArray>
#include <QJsonObject>
#include <QMutex>

namespace {
struct State {
    QMutex mutex;
    bool loaded = false;
    quint64 generation = 0;
    QList<QVariantMap> controllers;
    bool matchingFails = false;
    bool powered = true;
    QByteArray en0;
    QList<QVariantMap> devices;
};

State &state()
{
    static State s;
    return s;
}

void ensureLoaded(State &s)
{
    const MachineProfile &p = MachineProfile::current();
    if (s.loaded && s.generation == p.generation()) return;
    s.loaded = true;
    s.generation = p.generation();
    s.controllers.clear();
    s.devices.clear();
    s.en0.clear();
    const QJsonObject o = p.section(QStringLiteral("bluetooth")).toObject();
    for (const QJsonValue &v : o.value(QStringLiteral("controllers")).toArray()) s.controllers.append(v.toObject().toVariantMap());
    s.matchingFails = o.value(QStringLiteral("matchingFails")).toBool(false);
    s.powered = o.value(QStringLiteral("powered")).toBool(!s.controllers.isEmpty());
    s.en0 = QByteArray::fromHex(o.value(QStringLiteral("en0Address")).toString().remove(QLatin1Char(':')).toLatin1());
    for (const QJsonValue &v : o.value(QStringLiteral("inquiry")).toObject().value(QStringLiteral("devices")).toArray())
        s.devices.append(v.toObject().toVariantMap());
}
} // namespace

namespace BluetoothHost {

bool controllerProperties(QList<QVariantMap> *out)
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    ensureLoaded(s);
    if (s.matchingFails) return false;
    if (out) *out = s.controllers;
    return true;
}

bool powerState()
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    ensureLoaded(s);
    return s.powered && !s.controllers.isEmpty();
}

void setPowerState(bool on)
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    ensureLoaded(s);
    s.powered = on;
}

QByteArray en0HardwareAddress()
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    ensureLoaded(s);
    return s.en0;
}

void setMatchingFailsForTesting(bool fails)
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    ensureLoaded(s);
    s.matchingFails = fails;
}

void setDevicesForTesting(const QList<QVariantMap> &devices)
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    ensureLoaded(s);
    s.devices = devices;
}

void clearOverrides()
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    s.loaded = false;
    ensureLoaded(s);
}

} // namespace BluetoothHost

BluetoothDeviceInquiry::BluetoothDeviceInquiry(QObject *parent)
    : QObject(parent)
{
}

BluetoothDeviceInquiry::~BluetoothDeviceInquiry()
{
    cancelEvents();
}

void BluetoothDeviceInquiry::cancelEvents()
{
    for (int id : std::as_const(m_events)) SimClock::cancel(id);
    m_events.clear();
}

quint32 BluetoothDeviceInquiry::start()
{
    cancelEvents();
    m_running = true;
    const double t0 = SimClock::elapsedSeconds();
    m_events.append(SimClock::callAt(t0, this, [this] { emit deviceInquiryStarted(); }));
    if (!BluetoothHost::powerState()) {
        constexpr quint32 kNotPowered = 0xE00002D8;
        m_events.append(SimClock::callAt(t0, this, [this] {
            m_running = false;
            m_events.clear();
            emit deviceInquiryComplete(kNotPowered, false);
        }));
        return kNotPowered;
    }
    QList<QVariantMap> devices;
    {
        State &s = state();
        QMutexLocker lock(&s.mutex);
        ensureLoaded(s);
        devices = s.devices;
    }
    for (const QVariantMap &d : devices) {
        const double at = d.value(QStringLiteral("at")).toDouble();
        if (at >= m_length) continue;
        const QVariant nameValue = d.value(QStringLiteral("name"));
        const QString name = nameValue.isNull() ? QString() : nameValue.toString();
        const QString address = d.value(QStringLiteral("address")).toString();
        m_events.append(SimClock::callAt(t0 + at, this, [this, name, address] { emit deviceInquiryDeviceFound(name, address); }));
    }
    m_events.append(SimClock::callAt(t0 + m_length, this, [this] {
        m_running = false;
        m_events.clear();
        emit deviceInquiryComplete(0, false);
    }));
    return 0;
}

void BluetoothDeviceInquiry::stop()
{
    cancelEvents();
    m_running = false;
}
