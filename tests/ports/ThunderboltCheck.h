#pragma once
// The Thunderbolt item's rules: the distinct locations of Thunderbolt IP ports
// that have shown a link in this test; the item passes when as many ports as
// the machine has interfaces have shown one.
#include "tests/common/ItemVerdict.h"
#include <QVariantList>
#include <QVariantMap>

class ThunderboltCheck {
public:
    // A new test: nothing seen yet (a restart never passes on the last run's ports).
    void reset() { m_locations.clear(); }
    // One port's properties, in registry order. "IOLinkStatus" 1 is no link;
    // a missing value counts as linked.
    ItemVerdict port(const QVariantMap &properties, int interfaceCount);
    const QVariantList &locations() const { return m_locations; }

private:
    QVariantList m_locations;
};
