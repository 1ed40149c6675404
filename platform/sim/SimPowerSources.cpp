#include "platform/sim/SimPowerSources.h"
#include "platform/sim/OutputParsers.h"
#include "platform/sim/SimTimeline.h"

double SimPowerSources::timeRemainingEstimate() const
{
    return SimTimeline::sectionNow(QStringLiteral("adapter")).value(QLatin1String("estimate")).toDouble(Unlimited);
}

std::optional<QVariantMap> SimPowerSources::externalPowerAdapterDetails() const
{
    const QJsonObject s = SimTimeline::sectionNow(QStringLiteral("adapter"));
    if (!s.value(QLatin1String("details")).isObject()) return std::nullopt;
    return OutputParsers::registryValueFromJson(s.value(QLatin1String("details"))).toMap();
}
