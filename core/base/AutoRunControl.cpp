#include "core/base/AutoRunControl.h"

AutoRunControl &AutoRunControl::AutoRun()
{
    static AutoRunControl *instance = new AutoRunControl();
    return *instance;
}

void AutoRunControl::setRunning(bool running)
{
    // Observers are told on every assignment, as key-value observing does.
    m_running = running;
    emit runningChanged(running);
}
