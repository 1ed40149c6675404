#include "core/base/AutoRunControl.h"
#include "core/base/Quitting.h"

AutoRunControl &AutoRunControl::AutoRun()
{
    static AutoRunControl *instance = new AutoRunControl();
    static const bool quitObserved = [] {
        // Off for good once the quit begins; the pages stop by themselves then.
        QObject::connect(&Quitting::shared(), &Quitting::began, instance, [] { instance->m_running = false; });
        return true;
    }();
    Q_UNUSED(quitObserved);
    return *instance;
}

void AutoRunControl::setRunning(bool running)
{
    if (running && Quitting::begun()) return;   // no run starts during the quit
    // Observers are told on every assignment, as key-value observing does.
    m_running = running;
    emit runningChanged(running);
}
