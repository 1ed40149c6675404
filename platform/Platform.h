#pragma once
// The machine as the application sees it: one interface per system service
// (platform/<Service>.h), all served by the one backend installed at start-up.
// Reach them through Platform::registry(), Platform::sysctl(), ...
// All calls are main-thread unless a comment says otherwise.
#include "platform/Backend.h"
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

inline Registry &registry() { return backend().registry(); }
inline Sysctl &sysctl() { return backend().sysctl(); }
inline SmartReader &smart() { return backend().smart(); }
inline Volumes &volumes() { return backend().volumes(); }
inline Screens &screens() { return backend().screens(); }
inline Commands &commands() { return backend().commands(); }
inline SystemInfo &system() { return backend().system(); }
inline Network &network() { return backend().network(); }
inline Location &location() { return backend().location(); }
inline Authentication &authentication() { return backend().authentication(); }
inline Camera &camera() { return backend().camera(); }
inline CloudIdentity &cloudIdentity() { return backend().cloudIdentity(); }
inline Desktop &desktop() { return backend().desktop(); }
inline BluetoothHost &bluetooth() { return backend().bluetooth(); }
inline PowerSource &powerSource() { return backend().powerSource(); }
inline SmcUserClient &smc() { return backend().smc(); }
inline CpuTicks &cpuTicks() { return backend().cpuTicks(); }
inline InputEvents &inputEvents() { return backend().inputEvents(); }
inline HidManager &hidManager() { return backend().hidManager(); }
inline KeyboardBacklight &keyboardBacklight() { return backend().keyboardBacklight(); }
inline TouchBar &touchBar() { return backend().touchBar(); }
inline UserDefaults &userDefaults() { return backend().userDefaults(); }

}   // namespace Platform
