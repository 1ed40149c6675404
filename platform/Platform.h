#pragma once
// The machine as the application sees it: one interface per system service
// (platform/<Service>.h), all served by the one backend installed at start-up.
// Reach them through Platform::registry(), Platform::sysctl(), ...
// All calls are main-thread unless a comment says otherwise.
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

inline Registry &registry() { return need<Registry>(); }
inline Sysctl &sysctl() { return need<Sysctl>(); }
inline SmartReader &smart() { return need<SmartReader>(); }
inline Volumes &volumes() { return need<Volumes>(); }
inline Screens &screens() { return need<Screens>(); }
inline Commands &commands() { return need<Commands>(); }
inline SystemInfo &system() { return need<SystemInfo>(); }
inline Network &network() { return need<Network>(); }
inline Location &location() { return need<Location>(); }
inline Authentication &authentication() { return need<Authentication>(); }
inline Camera &camera() { return need<Camera>(); }
inline CloudIdentity &cloudIdentity() { return need<CloudIdentity>(); }
inline Desktop &desktop() { return need<Desktop>(); }
inline BluetoothHost &bluetooth() { return need<BluetoothHost>(); }
inline PowerSource &powerSource() { return need<PowerSource>(); }
inline SmcUserClient &smc() { return need<SmcUserClient>(); }
inline CpuTicks &cpuTicks() { return need<CpuTicks>(); }
inline InputEvents &inputEvents() { return need<InputEvents>(); }
inline HidManager &hidManager() { return need<HidManager>(); }
inline KeyboardBacklight &keyboardBacklight() { return need<KeyboardBacklight>(); }
inline TouchBar &touchBar() { return need<TouchBar>(); }
inline UserDefaults &userDefaults() { return need<UserDefaults>(); }

}   // namespace Platform
