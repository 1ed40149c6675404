#pragma once
// SIGTERM and SIGINT end the application the ordinary way: the handler only
// writes the signal's number into a pipe; the main loop reads it and runs the
// same termination as a quit from the window (trace line, end of the load
// processes, last batch of the trace log).
namespace SignalQuit {
// Main thread, after the application object exists. False when the pipe or a
// handler cannot be set up (the signals then keep their default action).
bool install();
}
