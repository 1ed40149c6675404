/*
 * Answers the simulated light controller from the profile's "light" section, which is read afresh
 * at every call. open() checks the controller's presence, then "openFails", and reports the code
 * through kr. On success it hands out a connection that counts itself on its owner. Each read
 * looks up the timeline entry at the seconds since its operator script started.
 */
#include "platform/sim/SimAmbientLight.h"
#include "platform/sim/MachineProfile.h"
#include "platform/sim/SimPlatform.h"
#include "platform/sim/SimTimeline.h"

namespace {
// Seconds since the item's operator script started; before any start, nothing has happened yet.
double sinceStartOf(const QString &itemKey)
{
    const std::optional<double> started = Sim::inputEvents().startedAt(itemKey);
    // Before any start this returns -1.0 as the time.
    return started ? SimClock::elapsedSeconds() - *started : -1.0;
}

LightControllerReply replyAt(const QJsonObject &timeline, double since)
{
    const SimTimelineEntry e = simTimelineAt(timeline, since);
    LightControllerReply r;
    if (e.failed) {
        // A failed entry with error 0 reports IOReturnError.
        r.kr = e.error ? e.error : IOReturnError;
        return r;
    }
    // The value is truncated and negatives become zero: 12.7 reads as 12, -3 as 0.
    r.output0 = quint64(qMax(0.0, e.value));
    return r;
}
}   // namespace

class SimAmbientLightConnection : public AmbientLightConnection {
public:
    explicit SimAmbientLightConnection(SimAmbientLight &owner) : m_owner(owner)
    {
        // m_open drops again in the destructor, and m_opened never does.
        ++m_owner.m_open;
        ++m_owner.m_opened;
    }
    ~SimAmbientLightConnection() override { --m_owner.m_open; }
    LightControllerReply readSensor() override { return m_owner.sensorNow(); }
    LightControllerReply readKeyboardBrightness() override { return m_owner.keyboardNow(); }

private:
    SimAmbientLight &m_owner;
};

QJsonObject SimAmbientLight::section() { return MachineProfile::current().section(QStringLiteral("light")).toObject(); }

bool SimAmbientLight::present() const { return section().value(QLatin1String("controller")).toBool(false); }

std::unique_ptr<AmbientLightConnection> SimAmbientLight::open(qint32 *kr)
{
    qint32 code = IOReturnSuccess;
    // Absence is checked first, so a profile with "openFails" but no controller reports
    // IOReturnNotFound.
    if (!present()) code = IOReturnNotFound;
    else if (section().value(QLatin1String("openFails")).toBool(false)) code = IOReturnError;
    if (kr) *kr = code;
    if (code != IOReturnSuccess) return nullptr;
    return std::make_unique<SimAmbientLightConnection>(*this);
}

LightControllerReply SimAmbientLight::sensorNow() const
{
    return replyAt(section().value(QLatin1String("sensor")).toObject(), sinceStartOf(QStringLiteral("LightSensor")));
}

LightControllerReply SimAmbientLight::keyboardNow() const
{
    return replyAt(section().value(QLatin1String("keyboard")).toObject(), sinceStartOf(QStringLiteral("KeyboardLed")));
}
