/*
 * Holds the one installed Backend behind an atomic pointer and hands out its services. install()
 * swaps ownership under a mutex and publishes the new pointer with release order. backend() and
 * isInstalled() pair with that through acquire loads. Each original-service accessor goes through
 * orAbsent<T>, so it returns the backend's service or the absent form, never null.
 */
#include "platform/Platform.h"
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
#include <QMutex>
#include <QtGlobal>
#include <atomic>

namespace {
// Read from worker threads (sysctl, SMC, scans); replaced only while no
// platform work runs, so a plain acquire load is enough for readers.
std::atomic<Backend *> g_backend{nullptr};
// Never destroyed: a worker still finishing at exit must find the machine
// as it was, not a destroyed one.
std::unique_ptr<Backend> &owned()
{
    // The holder is allocated on the heap and never deleted, so static destruction at exit never
    // runs the backend's destructor.
    static auto *b = new std::unique_ptr<Backend>;
    return *b;
}
QMutex g_installMutex;
}   // namespace

namespace Platform {

std::unique_ptr<Backend> install(std::unique_ptr<Backend> backend)
{
    // The mutex only keeps concurrent install() calls from interleaving. Readers take no lock and
    // rely on the atomic pointer alone.
    QMutexLocker lock(&g_installMutex);
    // Order matters here. The old backend is moved out, the new one is stored, and only then is
    // the new pointer published. The returned backend is no longer reachable through g_backend, so
    // the caller now owns it outright. Installing nullptr leaves nothing installed: isInstalled()
    // turns false and backend() stops the program.
    std::unique_ptr<Backend> previous = std::move(owned());
    owned() = std::move(backend);
    g_backend.store(owned().get(), std::memory_order_release);
    return previous;
}

Backend &backend()
{
    Backend *b = g_backend.load(std::memory_order_acquire);
    // qFatal does not return, so a null pointer is never dereferenced here.
    if (!b) qFatal("no machine backend installed: call Platform::install() at start-up");
    return *b;
}

void missingService(const char *typeName) { qFatal("the installed machine backend provides no %s service", typeName); }

bool isInstalled() { return g_backend.load(std::memory_order_acquire) != nullptr; }

// Every accessor below has the same form, differing only in the service type.
Registry &registry() { return orAbsent<Registry>(); }
Sysctl &sysctl() { return orAbsent<Sysctl>(); }
SmartReader &smart() { return orAbsent<SmartReader>(); }
Volumes &volumes() { return orAbsent<Volumes>(); }
Screens &screens() { return orAbsent<Screens>(); }
Commands &commands() { return orAbsent<Commands>(); }
SystemInfo &system() { return orAbsent<SystemInfo>(); }
Network &network() { return orAbsent<Network>(); }
Location &location() { return orAbsent<Location>(); }
Authentication &authentication() { return orAbsent<Authentication>(); }
Camera &camera() { return orAbsent<Camera>(); }
CloudIdentity &cloudIdentity() { return orAbsent<CloudIdentity>(); }
Desktop &desktop() { return orAbsent<Desktop>(); }
BluetoothHost &bluetooth() { return orAbsent<BluetoothHost>(); }
PowerSource &powerSource() { return orAbsent<PowerSource>(); }
SmcUserClient &smc() { return orAbsent<SmcUserClient>(); }
CpuTicks &cpuTicks() { return orAbsent<CpuTicks>(); }
InputEvents &inputEvents() { return orAbsent<InputEvents>(); }
HidManager &hidManager() { return orAbsent<HidManager>(); }
KeyboardBacklight &keyboardBacklight() { return orAbsent<KeyboardBacklight>(); }
TouchBar &touchBar() { return orAbsent<TouchBar>(); }
UserDefaults &userDefaults() { return orAbsent<UserDefaults>(); }

}   // namespace Platform
