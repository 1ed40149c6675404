#pragma once
// Whether the running system is at least a given version, read from its
// version text ("Version 10.15.7 (Build 19H2)"). A text without a version
// counts as new enough: the machine runs something recent we cannot name.
#include "core/base/VersionCompare.h"
#include <QRegularExpression>
#include <QString>

inline bool systemVersionAtLeast(const QString &versionText, const QString &wanted)
{
    static const QRegularExpression number(QStringLiteral("(\\d+(?:\\.\\d+)*)"));
    const QRegularExpressionMatch m = number.match(versionText);
    if (!m.hasMatch()) return true;
    return VersionCompare::compare(m.captured(1), wanted) >= 0;
}
