#pragma once
// What the load pages read of the machine each second: the temperature
// candidates (all temperature sensors with a readable name) and the fans.
#include "tests/power_display/FanCheck.h"
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <optional>

class SMCInterface;

namespace SensorReadings {
// Apple silicon: every temperature the SMC gives, by readable name; other
// machines: each key of the shared TemperatureKeys read through smc.
QList<QPair<QString, QVariant>> temperatures(bool appleSilicon, const SMCInterface *smc);
// Re-reads the fans (announcing the fan count at the first call of the
// process) and returns them in the table's order.
QList<FanReading> fans();
// The fan count once it is known for sure; nothing before the first read and
// while it comes from a read that failed.
std::optional<int> knownFanCount();
}   // namespace SensorReadings
