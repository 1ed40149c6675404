#include "platform/sim/SimPowerSources.h"
#include "platform/sim/OutputParsers.h"
#include "platform/sim/SimPlatform.h"
#include "platform/sim/SimTimeline.h"
#include <limits>

namespace {
// The adapter now. With "from" (an item key) its timeline counts from the
// operator's last start of that item, and before the first start only the
// section's own fields hold: nothing has been plugged in yet.
QJsonObject adapterNow()
{
    const QJsonObject section = MachineProfile::current().section(QStringLiteral("adapter")).toObject();
    const QString from = section.value(QLatin1String("from")).toString();
    double now = SimClock::elapsedSeconds();
    if (!from.isEmpty()) {
        const std::optional<double> started = Sim::inputEvents().startedAt(from);
        now = started ? now - *started : -std::numeric_limits<double>::infinity();
    }
    return SimTimeline::stateAt(section, QStringLiteral("timeline"), now);
}
}   // namespace

double SimPowerSources::timeRemainingEstimate() const
{
    return adapterNow().value(QLatin1String("estimate")).toDouble(Unlimited);
}

std::optional<QVariantMap> SimPowerSources::externalPowerAdapterDetails() const
{
    const QJsonObject s = adapterNow();
    if (!s.value(QLatin1String("details")).isObject()) return std::nullopt;
    return OutputParsers::registryValueFromJson(s.value(QLatin1String("details"))).toMap();
}
