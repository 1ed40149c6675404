#pragma once
// The mount point of the volume that holds a path: "/Volumes/<name>" for a
// path on a mounted volume, "/" for anything on the start-up disk.
#include <QString>

namespace VolumePath {
QString mountPointFor(const QString &absolutePath);
}
