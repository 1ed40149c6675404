#pragma once
// The type and range of every value the simulated Mac reads from a machine
// profile. A value a service would misread (a text where a number belongs, a
// number no conversion holds, a flag that is not true or false) makes the
// profile unusable, like a syntax error: a wrong value must never read as a
// working part.
#include <QHash>
#include <QJsonValue>
#include <QString>

// The first wrong value of the sections (file name without ".json" -> its
// parsed content) as "file: field must be what, not value"; empty when every
// value fits.
QString checkProfileValues(const QHash<QString, QJsonValue> &sections);
