#pragma once
// Version texts such as "1.9" or "1.10.2", compared component by component:
// 1.10 is newer than 1.9 and 2.0 is newer than 1.9.9. A component reads as
// its leading digits (none gives 0); missing components count as 0.
#include <QString>

namespace VersionCompare {
// Negative when a is older than b, 0 when equal, positive when newer.
int compare(const QString &a, const QString &b);
inline bool isNewer(const QString &candidate, const QString &current) { return compare(candidate, current) > 0; }
}
