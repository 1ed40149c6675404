#include "core/base/VolumePath.h"
#include <QDir>
#include <QStringList>

QString VolumePath::mountPointFor(const QString &absolutePath)
{
    const QStringList parts = QDir::cleanPath(absolutePath).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Only the top-level Volumes folder holds mount points; a folder that
    // happens to be named Volumes deeper down does not.
    if (parts.size() >= 2 && parts[0] == QLatin1String("Volumes")) return QStringLiteral("/Volumes/") + parts[1];
    return QStringLiteral("/");
}
