#pragma once
// A stretch of the steady clock that a sound took on its way through the
// sound system: from before its first sample could sound to after the system
// said its last one had.
#include <chrono>

struct AudioSpan {
    std::chrono::steady_clock::time_point from;
    std::chrono::steady_clock::time_point to;
};
