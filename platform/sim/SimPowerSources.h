#pragma once
// The power sources' summary from the profile's adapter.json:
//   {"estimate": seconds | -1 | -2, "details": {adapter dictionary} | absent,
//    "timeline": [{"at": s, "estimate": ..., "details": {...} | null}]}
// A machine without adapter.json runs on external power with an adapter
// that does not describe itself (a desktop).
#include "platform/PowerSources.h"

class SimPowerSources : public PowerSources {
public:
    double timeRemainingEstimate() const override;
    std::optional<QVariantMap> externalPowerAdapterDetails() const override;
};
