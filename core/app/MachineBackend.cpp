#include "core/app/MachineBackend.h"
#include "core/base/Settings.h"
#include "platform/sim/SimPlatform.h"

void installMachineBackend(const Settings &settings)
{
    // Linux has no Mac to read: the simulated one, described by the profile.
    // A real backend would be chosen here, beside it.
    Platform::useSimulated({settings.profile, settings.resourceDir});
}
