#pragma once
// The power source emulated from the machine profile's battery.json:
// {"properties": {...}, "timeline": [{"at": seconds, "set": {...}}]}.
// Desktops have no battery.json and so no power source.
#include "platform/PowerSource.h"
#include <memory>

class SimPowerSource : public PowerSource {
public:
    SimPowerSource();
    ~SimPowerSource() override;

    quint32 mainPort(quint32 *port) override;
    quint32 firstService(quint32 port) override;
    std::optional<QVariantMap> properties(quint32 service) override;

    // Test controls, dropped when the profile changes or on clearOverrides().
    void setPropertiesForTesting(const std::optional<QVariantMap> &properties);
    void setMainPortFailure(bool fail);
    void setReadFailure(bool fail);
    void clearOverrides();

    struct State;

private:
    std::unique_ptr<State> m_state;
};
