/*
 * Measures CPU usage as the non-idle share of processor ticks between two readings one second
 * apart. The wait comes from a single-shot timer, or from a delay that a test installs.
 */
#include "core/base/CpuUsageMeter.h"
#include "platform/Platform.h"
#include "platform/CpuTicks.h"
#include <QPointer>
#include <QTimer>

namespace {
CpuUsageMeter::Delay &delay()
{
    static CpuUsageMeter::Delay d;
    return d;
}
}   // namespace

namespace CpuUsageMeter {

std::optional<double> usage(const std::optional<CpuLoadSample> &a, const std::optional<CpuLoadSample> &b)
{
    if (!a || !b) return std::nullopt;
    // A counter that went backwards yields nothing rather than a huge unsigned difference.
    if (b->idle < a->idle || b->user < a->user || b->system < a->system) return std::nullopt;
    const quint64 dIdle = b->idle - a->idle;
    const quint64 dTotal = (b->system + b->user + b->idle) - (a->system + a->user + a->idle);
    if (dTotal == 0) return std::nullopt;
    // E.g. idle goes from 700 to 760 and the total from 1000 to 1100: 100 - 100*60/100 = 40 per
    // cent.
    return 100.0 - 100.0 * double(dIdle) / double(dTotal);
}

void sample(QObject *context, std::function<void(std::optional<double>)> done)
{
    const std::optional<CpuLoadSample> a = Platform::cpuTicks().sample();
    auto second = [a, done = std::move(done)] { done(usage(a, Platform::cpuTicks().sample())); };
    if (delay()) {
        delay()(1000, context, std::move(second));
        return;
    }
    QTimer::singleShot(1000, context, std::move(second));
}

void setDelayForTesting(Delay d) { delay() = std::move(d); }

}   // namespace CpuUsageMeter
