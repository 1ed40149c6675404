#pragma once
class MainWindow;

// What the application does once its settings are loaded: gives window the
// login page, leads a successful login through the partner's login page and
// the device overview to the exam, shows the window and starts the launch
// sequence once the event loop runs. Shared by main(), the end-to-end tests
// and the benchmark.
void startInWindow(MainWindow &window);
