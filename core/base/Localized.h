#pragma once
// The bundle's localized strings (resources/strings/<lang>.json, a flat
// key -> text object). A key without a text answers the key itself, as the
// platform's string lookup does.
#include <QString>
#include <QStringList>

namespace Localized {
QString text(const QString &key);
bool has(const QString &key);
// For tests: reload from the resource folder.
void reload();
// For tests: the keys asked for since the last clear that have no text (the
// screen then shows the key itself), and every key of the table.
QStringList missingKeys();
void clearMissingKeys();
QStringList keys();
}
