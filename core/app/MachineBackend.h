#pragma once
// Chooses the machine the application examines, once, at start-up, before any
// window or worker reaches the platform. main(), the tests and the benchmarks
// all start through here.
class Settings;

void installMachineBackend(const Settings &settings);
