#pragma once
// The machine's CPU usage over one second, from the host's processor ticks
// (Platform::cpuTicks()). The second between the two readings is waited for
// with a timer, never by sleeping: the caller's thread keeps running.
#include "platform/CpuTicks.h"
#include <QObject>
#include <functional>
#include <optional>

namespace CpuUsageMeter {
// Per cent of the time between the two readings in which the processors were
// not idle; nothing when a reading is missing, no tick passed between them, or
// the counters went backwards.
std::optional<double> usage(const std::optional<CpuLoadSample> &a, const std::optional<CpuLoadSample> &b);

// One usage point: a reading now, another one second later, then `done` on
// the context's thread. Dropped when the context dies first.
void sample(QObject *context, std::function<void(std::optional<double>)> done);

// Tests: how the one second is waited for (default: a single-shot timer).
using Delay = std::function<void(int msecs, QObject *context, std::function<void()> fn)>;
void setDelayForTesting(Delay delay);
}   // namespace CpuUsageMeter
