#pragma once
// CPU-load state of the simulated machine. The CPU-load item switches it on
// while its load processes run; the emulated SMC heats its temperature keys and
// speeds up its fans with the level, which follows the profile's clock.
class SmcLoad {
public:
    static void setCpuLoad(bool on);
    static bool cpuLoad();
    // 0 (idle) .. 1 (fully heated) at the clock's current time.
    static double level();
    // Seconds to heat fully and to cool down again (from smc.json "thermal").
    static void setRamp(double riseSeconds, double fallSeconds);
    // Idle and cool, at the clock's current time (tests).
    static void reset();
};
