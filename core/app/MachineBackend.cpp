#include "core/app/MachineBackend.h"
#include "core/base/CrashReporter.h"
#include "core/base/Settings.h"
#include "platform/host/HostProcesses.h"
#include "platform/sim/MachineProfile.h"
#include "platform/sim/SimPlatform.h"

bool installMachineBackend(const Settings &settings, QString *error)
{
    // Linux has no Mac to read: the simulated one, described by the profile.
    // A real backend would be chosen here, beside it.
    Platform::useSimulated({settings.profile, settings.resourceDir});
    // A crash ends this host's load processes by their descriptors first.
    UncaughtExceptionHandler::setFatalCleanup(&HostProcesses::endAllNow);
    QString why;
    if (MachineProfile::load(settings.profile, &why)) return true;
    if (error) *error = QStringLiteral("The machine profile \"%1\" cannot be used: %2").arg(settings.profile, why);
    return false;
}
