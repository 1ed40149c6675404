#pragma once
// One machine behind the platform interfaces. The application installs exactly
// one at start-up (Platform::install); the simulated Mac is in platform/sim/, a
// real backend would be another subclass beside it.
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

class Backend {
public:
    virtual ~Backend() = default;

    virtual Registry &registry() = 0;
    virtual Sysctl &sysctl() = 0;
    virtual SmartReader &smart() = 0;
    virtual Volumes &volumes() = 0;
    virtual Screens &screens() = 0;
    virtual Commands &commands() = 0;
    virtual SystemInfo &system() = 0;
    virtual Network &network() = 0;
    virtual Location &location() = 0;
    virtual Authentication &authentication() = 0;
    virtual Camera &camera() = 0;
    virtual CloudIdentity &cloudIdentity() = 0;
    virtual Desktop &desktop() = 0;
    virtual BluetoothHost &bluetooth() = 0;
    virtual PowerSource &powerSource() = 0;
    virtual SmcUserClient &smc() = 0;
    virtual CpuTicks &cpuTicks() = 0;
    virtual InputEvents &inputEvents() = 0;
    virtual HidManager &hidManager() = 0;
    virtual KeyboardBacklight &keyboardBacklight() = 0;
    virtual TouchBar &touchBar() = 0;
    virtual UserDefaults &userDefaults() = 0;
};
