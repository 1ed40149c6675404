#pragma once
// The machine as the application sees it: one interface per system service
// (platform/<Service>.h), all served by the one backend installed at start-up.
// Reach them through Platform::registry(), Platform::sysctl(), ...
// All calls are main-thread unless a comment says otherwise.
#include "platform/Absent.h"
#include "platform/Backend.h"
// The services every backend has had from the start, declared only: a caller
// includes the header of each service it uses, so that a change in one
// service rebuilds its users and nobody else. Newer services are reached
// with Platform::find<T>().
class Authentication;
class BluetoothHost;
class Camera;
class CloudIdentity;
class Commands;
class CpuTicks;
class Desktop;
class HidManager;
class InputEvents;
class KeyboardBacklight;
class Location;
class Network;
class PowerSource;
class Registry;
class Screens;
class SmartReader;
class SmcUserClient;
class Sysctl;
class SystemInfo;
class TouchBar;
class UserDefaults;
class Volumes;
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

Registry &registry();
Sysctl &sysctl();
SmartReader &smart();
Volumes &volumes();
Screens &screens();
Commands &commands();
SystemInfo &system();
Network &network();
Location &location();
Authentication &authentication();
Camera &camera();
CloudIdentity &cloudIdentity();
Desktop &desktop();
BluetoothHost &bluetooth();
PowerSource &powerSource();
SmcUserClient &smc();
CpuTicks &cpuTicks();
InputEvents &inputEvents();
HidManager &hidManager();
KeyboardBacklight &keyboardBacklight();
TouchBar &touchBar();
UserDefaults &userDefaults();

}   // namespace Platform
