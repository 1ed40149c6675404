/*
 * Reports and sets the main display's brightness from the profile's "brightness" section. The last
 * value set through the service is layered over the timeline played since the "LightSensor" script
 * started, and that set value is dropped when the profile's generation changes.
 */
#include "platform/sim/SimDisplayBrightness.h"
#include "platform/Platform.h"
#include "platform/Screens.h"
#include "platform/sim/MachineProfile.h"
#include "platform/sim/SimPlatform.h"
#include "platform/sim/SimTimeline.h"

namespace {
constexpr qint32 IOReturnUnsupported = qint32(0xE00002C7);
constexpr qint32 IOReturnNotFound = qint32(0xE00002F0);
}   // namespace

QJsonObject SimDisplayBrightness::section()
{
    return MachineProfile::current().section(QStringLiteral("brightness")).toObject();
}

void SimDisplayBrightness::sync() const
{
    // A value set on another machine does not carry over.
    const quint64 g = MachineProfile::current().generation();
    if (g == m_generation) return;
    m_generation = g;
    m_set.reset();
}

quint32 SimDisplayBrightness::mainDisplayId() const
{
    const QList<ScreenInfo> screens = Platform::screens().screens();
    // With no screens the id is 0.
    return screens.isEmpty() ? 0 : quint32(screens.first().number);
}

BrightnessReading SimDisplayBrightness::brightness() const
{
    sync();
    const QJsonObject s = section();
    if (!s.value(QLatin1String("service")).toBool(false)) return {std::nullopt, IOReturnNotFound};
    if (s.value(QLatin1String("readFails")).toBool(false)) return {std::nullopt, IOReturnUnsupported};
    const std::optional<double> started = Sim::inputEvents().startedAt(QStringLiteral("LightSensor"));
    const SimTimelineEntry e = simTimelineAt(s, started ? SimClock::elapsedSeconds() - *started : -1.0);
    // Example: a script started at 10 with its entry at 3 gives 13, so a value set at 14 wins and
    // one set at 12 is covered by the entry. Without a start or an entry this is -1, so a value
    // set at any clock time of zero or later wins.
    const double entryAt = started && e.at >= 0 ? *started + e.at : -1.0;
    if (m_set && m_setAt >= entryAt) return {m_set, 0};
    // A failure entry without an error code reports IOReturnUnsupported.
    if (e.failed) return {std::nullopt, e.error ? e.error : IOReturnUnsupported};
    return {float(e.value), 0};
}

qint32 SimDisplayBrightness::setBrightness(float value)
{
    sync();
    const QJsonObject s = section();
    if (!s.value(QLatin1String("service")).toBool(false)) return IOReturnNotFound;
    if (s.value(QLatin1String("setFails")).toBool(false)) return IOReturnUnsupported;
    // The value is clamped, so 1.4 is stored as 1.0. m_sets keeps every value, across profiles
    // too.
    m_set = qBound(0.0f, value, 1.0f);
    m_setAt = SimClock::elapsedSeconds();
    m_sets << *m_set;
    return 0;
}
