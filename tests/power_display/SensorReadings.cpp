/*
 * Collects what the load pages show, from the SMC helpers and the application delegate's shared
 * tables. temperatures and fans return entries in the order of the lists or maps they walk.
 * knownFanCount withholds the delegate's fan count while the SMC marks it provisional.
 */
#include "tests/power_display/SensorReadings.h"
#include "core/base/AppDelegate.h"
#include "hardware/SMCInterface.h"
#include <QVariantMap>

namespace SensorReadings {

QList<QPair<QString, QVariant>> temperatures(bool appleSilicon, const SMCInterface *smc)
{
    QList<QPair<QString, QVariant>> out;
    if (appleSilicon) {
        // On Apple silicon every name and value comes from this one read, in the map's key order.
        const QVariantMap all = SMCReadAllTemperatures();
        for (auto it = all.cbegin(); it != all.cend(); ++it) out.append({it.key(), it.value()});
        return out;
    }
    for (const QVariant &k : AppDelegate::shared().TemperatureKeys) {
        const QVariantMap m = k.toMap();
        // Without an SMC interface the value stays an invalid QVariant, yet the row still appears
        // under its description.
        const QVariant v = smc ? smc->readValue(quint32(m.value(QStringLiteral("intKey")).toLongLong())) : QVariant();
        out.append({m.value(QStringLiteral("keyDescription")).toString(), v});
    }
    return out;
}

QList<FanReading> fans()
{
    // The fan information is updated before the shared FanDict is walked.
    SMCUpdateFanInfo();
    QList<FanReading> out;
    const QVariantMap &dict = AppDelegate::shared().FanDict;
    for (auto it = dict.cbegin(); it != dict.cend(); ++it) {
        const QVariantMap f = it.value().toMap();
        // A missing field reads as 0.
        out.append({it.key(), f.value(QStringLiteral("minimum speed")).toDouble(),
                    f.value(QStringLiteral("current speed")).toDouble(),
                    f.value(QStringLiteral("maximum speed")).toDouble(),
                    f.value(QStringLiteral("speed percentage")).toDouble()});
    }
    return out;
}

std::optional<int> knownFanCount()
{
    const std::optional<int> count = AppDelegate::shared().FanCount;
    if (!count || SMCFanCountIsProvisional()) return std::nullopt;
    return count;
}

}   // namespace SensorReadings
