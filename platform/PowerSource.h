#pragma once
// The power-source entry of the registry ("IOPMPowerSource", the smart battery).
// Desktops have none.
#include <QVariantMap>
#include <optional>

class PowerSource {
public:
    virtual ~PowerSource() = default;
    // The default I/O Kit port; 0 means success, as the system call does.
    virtual quint32 mainPort(quint32 *port) = 0;
    // First "IOPMPowerSource" service on the port, 0 when there is none.
    virtual quint32 firstService(quint32 port) = 0;
    // All properties of the entry now; nothing when the entry is unknown or its
    // properties cannot be read.
    virtual std::optional<QVariantMap> properties(quint32 service) = 0;
};
