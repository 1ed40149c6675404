/*
 * Compares dotted version texts numerically, component by component, padding the shorter one with
 * zeros.
 */
#include "core/base/VersionCompare.h"
#include <QStringList>
#include <algorithm>
#include <limits>

namespace {
quint64 leadingNumber(const QString &part)
{
    quint64 v = 0;
    for (QChar c : part.trimmed()) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) break;
        // The bound keeps v*10+9 within quint64, so a digit run that would overflow stops growing.
        if (v > (std::numeric_limits<quint64>::max() - 9) / 10) break;   // absurdly long: saturate
        v = v * 10 + quint64(c.unicode() - '0');
    }
    return v;
}
}   // namespace

int VersionCompare::compare(const QString &a, const QString &b)
{
    const QStringList pa = a.trimmed().split(QLatin1Char('.'));
    const QStringList pb = b.trimmed().split(QLatin1Char('.'));
    const qsizetype n = std::max(pa.size(), pb.size());
    for (qsizetype i = 0; i < n; ++i) {
        // Example: "1.10" against "1.9" ties at 1, then 10 beats 9; "1.0" and "1" compare equal.
        const quint64 x = i < pa.size() ? leadingNumber(pa[i]) : 0;
        const quint64 y = i < pb.size() ? leadingNumber(pb[i]) : 0;
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}
