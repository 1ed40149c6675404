#pragma once
// The three Mac keyboard layouts as they look: every key's place and size in
// key units (a letter key is 1 x 1), rows of one width, the function row
// lower, the arrows at half height. The key codes are those the layout's
// reference sums are built from; the power key (127) ends the function row.
#include <QList>
#include <QRectF>
#include <QString>

struct KeyCap {
    quint16 code = 0;
    QRectF rect;   // in key units, origin top left
    QString label;
};

namespace KeyboardLayouts {
constexpr double Width = 14.5;
constexpr double Height = 6.1;
// Every key of the layout (0 ANSI, 1 JIS, 2 ISO), row by row.
QList<KeyCap> keys(int layout);
}   // namespace KeyboardLayouts
