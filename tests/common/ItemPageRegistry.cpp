/*
 * Keeps a process-wide list of page makers, appended in registration order. entries() returns a
 * copy sorted by order, where ties keep their registration order.
 */
#include "tests/common/ItemPageRegistry.h"
#include <algorithm>

namespace {
QList<ItemPageRegistry::Entry> &registry()
{
    // A function-local static exists before the first registration, whatever order static
    // initialisers run in.
    static QList<ItemPageRegistry::Entry> entries;
    return entries;
}
}   // namespace

bool ItemPageRegistry::add(int order, const QString &identifier, std::function<QWidget *()> make)
{
    registry().append({order, identifier, std::move(make)});
    // Always true, so that the call can initialise the static bool made by ITEM_PAGE.
    return true;
}

QList<ItemPageRegistry::Entry> ItemPageRegistry::entries()
{
    QList<Entry> sorted = registry();
    std::stable_sort(sorted.begin(), sorted.end(), [](const Entry &a, const Entry &b) { return a.order < b.order; });
    return sorted;
}
