#pragma once
// Every item page registers itself beside its class, under its tab
// identifier (its item key, unless its spec names a tab) and its place in the
// tab order; the tab view asks the registry for them.
#include <QList>
#include <QString>
#include <functional>

class QWidget;

namespace ItemPageRegistry {
struct Entry {
    int order;
    QString identifier;
    std::function<QWidget *()> make;
};
bool add(int order, const QString &identifier, std::function<QWidget *()> make);
// In tab order.
QList<Entry> entries();
}   // namespace ItemPageRegistry

// In the page's .cpp: ITEM_PAGE(UsbViewController, 60); the class gives
// itemSpec() (its key, names and departures).
#define ITEM_PAGE(Class, order)                                                                                        \
    namespace {                                                                                                        \
    const bool registered##Class =                                                                                     \
        ItemPageRegistry::add(order, Class::itemSpec().tabIdentifier(), []() -> QWidget * { return new Class; });      \
    }
