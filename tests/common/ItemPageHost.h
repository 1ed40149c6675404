#pragma once
// What the window hands every item page it makes: the clock of the pages'
// timers and a watcher of item starts. The application passes none (real
// timers, nobody watching); a whole-exam test passes a fast clock and a
// watcher that decides each item as it starts.
#include "tests/common/TickSource.h"
#include <functional>

class ItemPage;

struct ItemPageHost {
    TickClock *clock = nullptr;   // none: real timers at their own intervals
    // Called after every item start, on a later turn of the event loop (so
    // after the start has returned), while the page still exists.
    std::function<void(ItemPage &)> itemStarted{};

    void attach(ItemPage &page) const;
};
