/*
 * Records once per run, from any thread, that quitting has begun, and signals listeners through
 * one never-deleted shared object.
 */
#include "core/base/Quitting.h"
#include <atomic>

namespace {
std::atomic<bool> g_begun = false;
}

Quitting &Quitting::shared()
{
    static Quitting *instance = new Quitting();   // lives for the whole run
    return *instance;
}

void Quitting::begin()
{
    // The atomic exchange lets only the first caller emit; later or concurrent calls return at
    // once.
    if (g_begun.exchange(true)) return;
    emit shared().began();
}

bool Quitting::begun() { return g_begun.load(); }

void Quitting::resetForTesting() { g_begun = false; }
