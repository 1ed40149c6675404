/*
 * Each linked port's location is kept once. The verdict is Pass only on the addition that makes
 * the count equal the interface count.
 */
#include "tests/ports/ThunderboltCheck.h"

ItemVerdict ThunderboltCheck::port(const QVariantMap &p, int interfaceCount)
{
    if (p.value(QStringLiteral("IOLinkStatus")).toLongLong() == 1) return ItemVerdict::None;
    const QVariant location = p.value(QStringLiteral("IOLocation"));
    if (m_locations.contains(location)) return ItemVerdict::None;
    m_locations.append(location);
    return interfaceCount > 0 && m_locations.size() == interfaceCount ? ItemVerdict::Pass : ItemVerdict::None;
}
