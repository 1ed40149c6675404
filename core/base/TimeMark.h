/*
 * Prints a wall-clock mark with microseconds to stderr, only when CORVANE_MARKS is set; the
 * environment is read once.
 */
#pragma once
#include <cstdio>
#include <cstdlib>
#include <ctime>
inline void timeMark(const char *what)
{
    static const bool on = std::getenv("CORVANE_MARKS");
    if (!on) return;
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::fprintf(stderr, "MARK %lld.%06ld %s\n", (long long)ts.tv_sec, ts.tv_nsec / 1000, what);
}
