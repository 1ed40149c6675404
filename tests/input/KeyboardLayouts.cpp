/*
 * Builds each layout's key list by laying rows left to right. row appends keys at a running x and
 * returns where it stopped, so the next call continues there and every row adds up to
 * KeyboardLayouts::Width. Shared lists supply the letters, digits and bottom row. Each layout adds
 * its own edge keys, a two-row return for ISO and JIS, and the arrow cluster after the bottom row.
 * keys picks the builder by layout number.
 */
#include "tests/input/KeyboardLayouts.h"
#include "tests/input/KeyboardSum.h"

namespace {
constexpr double kFnRowY = 0, kFnRowH = 0.6;
constexpr double kRowY[] = {0.7, 1.8, 2.9, 4.0, 5.1};   // number, tab, caps, shift, bottom rows
constexpr double kRowH = 1.0;

// One key before placement: its code, its width in key units and its label as UTF-8 text.
struct K {
    quint16 code;
    double w;
    const char *label;
};

// Keys side by side from x, returning where the row ends.
double row(QList<KeyCap> &out, double x, double y, double h, std::initializer_list<K> keys)
{
    for (const K &k : keys) {
        out.append({k.code, QRectF(x, y, k.w, h), QString::fromUtf8(k.label)});
        x += k.w;
    }
    return x;
}

void functionRow(QList<KeyCap> &out)
{
    // esc at 1.5, plus twelve F keys and the power key at 1 each, makes 14.5.
    row(out, 0, kFnRowY, kFnRowH,
        {{53, 1.5, "esc"},
         {122, 1, "F1"},
         {120, 1, "F2"},
         {99, 1, "F3"},
         {118, 1, "F4"},
         {96, 1, "F5"},
         {97, 1, "F6"},
         {98, 1, "F7"},
         {100, 1, "F8"},
         {101, 1, "F9"},
         {109, 1, "F10"},
         {103, 1, "F11"},
         {111, 1, "F12"},
         {KeyboardSum::PowerKeyCode, 1, "power"}});
}

// The arrows in an inverted T at half height, three keys wide from x.
void arrows(QList<KeyCap> &out, double x, double y)
{
    // Left, down and right share the lower half, and up sits above down, so the cluster fills one
    // key height across three units.
    const double half = kRowH / 2;
    out.append({123, QRectF(x, y + half, 1, half), QStringLiteral("◀")});
    out.append({126, QRectF(x + 1, y, 1, half), QStringLiteral("▲")});
    out.append({125, QRectF(x + 1, y + half, 1, half), QStringLiteral("▼")});
    out.append({124, QRectF(x + 2, y + half, 1, half), QStringLiteral("▶")});
}

const std::initializer_list<K> kLetters1 = {{12, 1, "Q"}, {13, 1, "W"}, {14, 1, "E"}, {15, 1, "R"}, {17, 1, "T"},
                                            {16, 1, "Y"}, {32, 1, "U"}, {34, 1, "I"}, {31, 1, "O"}, {35, 1, "P"}};
const std::initializer_list<K> kLetters2 = {{0, 1, "A"}, {1, 1, "S"},  {2, 1, "D"},  {3, 1, "F"}, {5, 1, "G"},
                                            {4, 1, "H"}, {38, 1, "J"}, {40, 1, "K"}, {37, 1, "L"}};
const std::initializer_list<K> kLetters3 = {{6, 1, "Z"},  {7, 1, "X"},  {8, 1, "C"},  {9, 1, "V"},  {11, 1, "B"},
                                            {45, 1, "N"}, {46, 1, "M"}, {43, 1, ","}, {47, 1, "."}, {44, 1, "/"}};
const std::initializer_list<K> kDigits = {{18, 1, "1"}, {19, 1, "2"}, {20, 1, "3"}, {21, 1, "4"}, {23, 1, "5"},
                                          {22, 1, "6"}, {26, 1, "7"}, {28, 1, "8"}, {25, 1, "9"}, {29, 1, "0"}};

// Shared by the ANSI and ISO layouts.
const std::initializer_list<K> kDigitsEnd = {{27, 1, "-"}, {24, 1, "="}, {51, 1.5, "delete"}};
const std::initializer_list<K> kBottomRow = {{63, 1, "fn"},         {59, 1, "control"}, {58, 1, "option"},
                                             {55, 1.25, "command"}, {49, 5, ""},        {54, 1.25, "command"},
                                             {61, 1, "option"}};

QList<KeyCap> ansi()
{
    QList<KeyCap> k;
    functionRow(k);
    // ANSI widths: the number row is 1 + 10 + 1 + 1 + 1.5 = 14.5, and the caps row is 1.75 + 9 + 2
    // + 1.75 = 14.5. The bottom row ends at 11.5, leaving the 3 units the arrows take.
    double x = row(k, 0, kRowY[0], kRowH, {{50, 1, "`"}});
    x = row(k, x, kRowY[0], kRowH, kDigits);
    row(k, x, kRowY[0], kRowH, kDigitsEnd);
    x = row(k, 0, kRowY[1], kRowH, {{48, 1.5, "tab"}});
    x = row(k, x, kRowY[1], kRowH, kLetters1);
    row(k, x, kRowY[1], kRowH, {{33, 1, "["}, {30, 1, "]"}, {42, 1, "\\"}});
    x = row(k, 0, kRowY[2], kRowH, {{57, 1.75, "caps lock"}});
    x = row(k, x, kRowY[2], kRowH, kLetters2);
    row(k, x, kRowY[2], kRowH, {{41, 1, ";"}, {39, 1, "'"}, {36, 1.75, "return"}});
    x = row(k, 0, kRowY[3], kRowH, {{56, 2.25, "shift"}});
    x = row(k, x, kRowY[3], kRowH, kLetters3);
    row(k, x, kRowY[3], kRowH, {{60, 2.25, "shift"}});
    x = row(k, 0, kRowY[4], kRowH, kBottomRow);
    arrows(k, x, kRowY[4]);
    return k;
}

QList<KeyCap> iso()
{
    QList<KeyCap> k;
    functionRow(k);
    // The section key beside 1; the grave key beside the short left shift;
    // a tall return over two rows.
    double x = row(k, 0, kRowY[0], kRowH, {{10, 1, "§"}});
    x = row(k, x, kRowY[0], kRowH, kDigits);
    row(k, x, kRowY[0], kRowH, kDigitsEnd);
    x = row(k, 0, kRowY[1], kRowH, {{48, 1.5, "tab"}});
    x = row(k, x, kRowY[1], kRowH, kLetters1);
    x = row(k, x, kRowY[1], kRowH, {{33, 1, "["}, {30, 1, "]"}});
    // Return sits at x 13.5 after the brackets and is 2.9 + 1.0 - 1.8 = 2.1 high, so it covers the
    // tab row, the gap and the caps row. The caps row here is 1.5 + 9 + 3 = 13.5, so it stops
    // beside the return.
    k.append({36, QRectF(x, kRowY[1], 1, kRowY[2] + kRowH - kRowY[1]), QStringLiteral("return")});
    x = row(k, 0, kRowY[2], kRowH, {{57, 1.5, "caps lock"}});
    x = row(k, x, kRowY[2], kRowH, kLetters2);
    row(k, x, kRowY[2], kRowH, {{41, 1, ";"}, {39, 1, "'"}, {42, 1, "\\"}});
    // The 1.25 shift plus the grave key take the 2.25 that ANSI gives its left shift.
    x = row(k, 0, kRowY[3], kRowH, {{56, 1.25, "shift"}, {50, 1, "`"}});
    x = row(k, x, kRowY[3], kRowH, kLetters3);
    row(k, x, kRowY[3], kRowH, {{60, 2.25, "shift"}});
    x = row(k, 0, kRowY[4], kRowH, kBottomRow);
    arrows(k, x, kRowY[4]);
    return k;
}

QList<KeyCap> jis()
{
    QList<KeyCap> k;
    functionRow(k);
    // No grave key; yen beside delete, underscore beside the short right
    // shift, eisu and kana on both sides of a shorter space bar.
    double x = row(k, 0, kRowY[0], kRowH, kDigits);
    // 10 digits, three 1-unit keys and a 1.5 delete reach 14.5.
    row(k, x, kRowY[0], kRowH, {{27, 1, "-"}, {24, 1, "^"}, {93, 1, "¥"}, {51, 1.5, "delete"}});
    x = row(k, 0, kRowY[1], kRowH, {{48, 1.5, "tab"}});
    x = row(k, x, kRowY[1], kRowH, kLetters1);
    x = row(k, x, kRowY[1], kRowH, {{33, 1, "@"}, {30, 1, "["}});
    k.append({36, QRectF(x, kRowY[1], 1, kRowY[2] + kRowH - kRowY[1]), QStringLiteral("return")});
    x = row(k, 0, kRowY[2], kRowH, {{57, 1.5, "caps lock"}});
    x = row(k, x, kRowY[2], kRowH, kLetters2);
    row(k, x, kRowY[2], kRowH, {{41, 1, ";"}, {39, 1, ":"}, {42, 1, "]"}});
    x = row(k, 0, kRowY[3], kRowH, {{56, 2.25, "shift"}});
    x = row(k, x, kRowY[3], kRowH, kLetters3);
    // The underscore and a 1.25 shift fill what the ANSI right shift takes: 2.25 + 10 + 1 + 1.25 =
    // 14.5.
    row(k, x, kRowY[3], kRowH, {{94, 1, "_"}, {60, 1.25, "shift"}});
    // 1 + 1 + 1 + 1.25 + 1 + 4 + 1 + 1.25 = 11.5, the same as the shared bottom row, so the arrows
    // land in the same place; there is no right option key.
    x = row(k, 0, kRowY[4], kRowH,
            {{63, 1, "fn"},
             {59, 1, "control"},
             {58, 1, "option"},
             {55, 1.25, "command"},
             {102, 1, "英数"},
             {49, 4, ""},
             {104, 1, "かな"},
             {54, 1.25, "command"}});
    arrows(k, x, kRowY[4]);
    return k;
}
}   // namespace

QList<KeyCap> KeyboardLayouts::keys(int layout)
{
    // Any number other than the JIS and ISO constants gets the ANSI layout.
    switch (layout) {
    case KeyboardSum::JIS: return jis();
    case KeyboardSum::ISO: return iso();
    default: return ansi();
    }
}
