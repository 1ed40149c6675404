#pragma once
// The bundle's localized strings (resources/strings/<lang>.json, a flat
// key -> text object). A key without a text answers the key itself, as the
// platform's string lookup does.
#include <QString>

namespace Localized {
QString text(const QString &key);
bool has(const QString &key);
// For tests: reload from the resource folder.
void reload();
}
