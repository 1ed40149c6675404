#pragma once
// Chooses the machine the application examines, once, at start-up, before any
// window or worker reaches the platform. main(), the tests and the benchmarks
// all start through here.
#include <QString>

class Settings;

// False, with *error saying why, when the chosen machine cannot be used.
bool installMachineBackend(const Settings &settings, QString *error);
