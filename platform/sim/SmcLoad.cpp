/*
 * Keeps one process-wide CPU-load level behind a mutex, read on the profile clock. The level ramps
 * linearly up while load is on and down while it is off. Each switch or ramp change rebases the
 * ramp: the level reached at that moment becomes level0 and now becomes t0, so the level never
 * jumps.
 */
#include "platform/sim/SmcLoad.h"
#include "platform/sim/MachineProfile.h"
#include <QMutex>
#include <algorithm>

namespace {
struct LoadState {
    QMutex mutex;
    bool on = false;
    double level0 = 0;   // level at t0
    double t0 = 0;
    double rise = 20.0, fall = 40.0;

    double levelAt(double now) const
    {
        const double dt = std::max(0.0, now - t0);
        // Example with rise 20 and fall 40: switched on at level 0 at t0=10, the level is 0.5 at
        // 20; switched off then, it falls back to 0 at 40.
        return on ? std::min(1.0, level0 + dt / rise) : std::max(0.0, level0 - dt / fall);
    }
};
LoadState &ls()
{
    static LoadState s;
    return s;
}
}   // namespace

void SmcLoad::setCpuLoad(bool on)
{
    LoadState &s = ls();
    const double now = SimClock::elapsedSeconds();
    QMutexLocker lock(&s.mutex);
    // An unchanged switch returns without rebasing, so repeated calls never restart the ramp.
    if (s.on == on) return;
    s.level0 = s.levelAt(now);
    s.t0 = now;
    s.on = on;
}

bool SmcLoad::cpuLoad()
{
    LoadState &s = ls();
    QMutexLocker lock(&s.mutex);
    return s.on;
}

double SmcLoad::level()
{
    LoadState &s = ls();
    const double now = SimClock::elapsedSeconds();
    QMutexLocker lock(&s.mutex);
    return s.levelAt(now);
}

void SmcLoad::setRamp(double riseSeconds, double fallSeconds)
{
    LoadState &s = ls();
    const double now = SimClock::elapsedSeconds();
    QMutexLocker lock(&s.mutex);
    s.level0 = s.levelAt(now);
    s.t0 = now;
    s.rise = riseSeconds > 0 ? riseSeconds : 20.0;
    s.fall = fallSeconds > 0 ? fallSeconds : 40.0;
}

void SmcLoad::reset()
{
    LoadState &s = ls();
    const double now = SimClock::elapsedSeconds();
    QMutexLocker lock(&s.mutex);
    s.on = false;
    s.level0 = 0;
    s.t0 = now;
}
