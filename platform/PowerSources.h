#pragma once
// The power sources' summary: the remaining-time estimate and the external
// power adapter's details.
#include <QVariantMap>
#include <optional>

class PowerSources {
public:
    static constexpr double Unlimited = -2.0;   // on external power
    static constexpr double Unknown = -1.0;   // the source changed recently

    virtual ~PowerSources() = default;
    // Seconds of battery time left, or Unlimited or Unknown.
    virtual double timeRemainingEstimate() const = 0;
    // The connected adapter's description as the system gives it; none when
    // no adapter is connected or it does not describe itself.
    virtual std::optional<QVariantMap> externalPowerAdapterDetails() const = 0;
};
