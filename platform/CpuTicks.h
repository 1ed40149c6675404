#pragma once
// The host's processor-load tick counters, summed over all processors since
// start-up. The simulated Mac reads this Linux host's own (/proc/stat).
#include <QtGlobal>
#include <optional>

struct CpuLoadSample {
    quint64 system = 0;   // system state (with interrupt time)
    quint64 user = 0;   // user state plus nice
    quint64 idle = 0;   // idle (with time waiting for I/O)
};

class CpuTicks {
public:
    virtual ~CpuTicks() = default;
    // One reading; nothing when the counters cannot be read. Any thread.
    virtual std::optional<CpuLoadSample> sample() const = 0;
};
