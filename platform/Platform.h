#pragma once
// The machine as the application sees it: one interface per system service
// (platform/<Service>.h), all served by the one backend installed at start-up.
// Reach them through Platform::registry(), Platform::sysctl(), ...
// All calls are main-thread unless a comment says otherwise.
#include "platform/Absent.h"
#include "platform/Backend.h"
// The services every backend has had from the start; newer ones are included
// only where used and reached with Platform::find<T>().
#include "platform/Authentication.h"
#include "platform/Bluetooth.h"
#include "platform/Camera.h"
#include "platform/CloudIdentity.h"
#include "platform/Commands.h"
#include "platform/CpuTicks.h"
#include "platform/Desktop.h"
#include "platform/HidManager.h"
#include "platform/InputEvents.h"
#include "platform/KeyboardBacklight.h"
#include "platform/Location.h"
#include "platform/Network.h"
#include "platform/PowerSource.h"
#include "platform/Registry.h"
#include "platform/Screens.h"
#include "platform/SmartReader.h"
#include "platform/SmcUserClient.h"
#include "platform/Sysctl.h"
#include "platform/SystemInfo.h"
#include "platform/TouchBar.h"
#include "platform/UserDefaults.h"
#include "platform/Volumes.h"
#include <memory>

namespace Platform {

// Makes backend the machine every later call reaches and hands back the one it
// replaces (nullptr at first). Call it before any platform work starts and
// while none runs: start-up, or a test between its cases.
std::unique_ptr<Backend> install(std::unique_ptr<Backend> backend);
// The installed backend; calling any service before install() is a wiring
// fault of the program and stops it with a message.
Backend &backend();
bool isInstalled();
// Stops the program naming the missing service: reached only through need<T>().
[[noreturn]] void missingService(const char *typeName);

// The installed machine's T, or nullptr when it has none (or none is installed).
template <class T> T *find() { return isInstalled() ? backend().find<T>() : nullptr; }
// For services a caller cannot do without: a machine lacking it is a wiring fault.
template <class T> T &need()
{
    if (T *service = find<T>()) return *service;
    missingService(typeid(T).name());
}

// The original services: the machine's own, or their absent form (finds and
// reads nothing) where it lacks one, so that callers take their "not there" path.
template <class T> T &orAbsent()
{
    if (T *service = find<T>()) return *service;
    return Absent::service<T>();
}

inline Registry &registry() { return orAbsent<Registry>(); }
inline Sysctl &sysctl() { return orAbsent<Sysctl>(); }
inline SmartReader &smart() { return orAbsent<SmartReader>(); }
inline Volumes &volumes() { return orAbsent<Volumes>(); }
inline Screens &screens() { return orAbsent<Screens>(); }
inline Commands &commands() { return orAbsent<Commands>(); }
inline SystemInfo &system() { return orAbsent<SystemInfo>(); }
inline Network &network() { return orAbsent<Network>(); }
inline Location &location() { return orAbsent<Location>(); }
inline Authentication &authentication() { return orAbsent<Authentication>(); }
inline Camera &camera() { return orAbsent<Camera>(); }
inline CloudIdentity &cloudIdentity() { return orAbsent<CloudIdentity>(); }
inline Desktop &desktop() { return orAbsent<Desktop>(); }
inline BluetoothHost &bluetooth() { return orAbsent<BluetoothHost>(); }
inline PowerSource &powerSource() { return orAbsent<PowerSource>(); }
inline SmcUserClient &smc() { return orAbsent<SmcUserClient>(); }
inline CpuTicks &cpuTicks() { return orAbsent<CpuTicks>(); }
inline InputEvents &inputEvents() { return orAbsent<InputEvents>(); }
inline HidManager &hidManager() { return orAbsent<HidManager>(); }
inline KeyboardBacklight &keyboardBacklight() { return orAbsent<KeyboardBacklight>(); }
inline TouchBar &touchBar() { return orAbsent<TouchBar>(); }
inline UserDefaults &userDefaults() { return orAbsent<UserDefaults>(); }

}   // namespace Platform
