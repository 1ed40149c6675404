#pragma once
// The power-source entry of the registry ("IOPMPowerSource", the smart battery),
// emulated from the machine profile's battery.json: {"properties": {...},
// "timeline": [{"at": seconds, "set": {...}}]}. Desktops have no battery.json
// and so no power source.
#include <QVariantMap>
#include <optional>

namespace PowerSource {

// The default I/O Kit port; 0 means success, as the system call does.
quint32 mainPort(quint32 *port);
// First "IOPMPowerSource" service on the port, 0 when there is none.
quint32 firstService(quint32 port);
// All properties of the entry at the clock's current time; nothing when the
// entry is unknown or its properties cannot be read.
std::optional<QVariantMap> properties(quint32 service);

// Test hooks, dropped when the profile changes or on clearOverrides().
void setPropertiesForTesting(const std::optional<QVariantMap> &properties);
void setMainPortFailure(bool fail);
void setReadFailure(bool fail);
void clearOverrides();

} // namespace PowerSource
