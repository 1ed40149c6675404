#include "tests/input/KeyboardSum.h"
#include <algorithm>

namespace {
// The MacBook keyboard, row by row, as Mac key codes.
const QList<quint16> kAnsi{
    53, 122, 120, 99, 118, 96, 97, 98,  100, 101, 109, 103, 111,   // esc, F1-F12
    50, 18,  19,  20, 21,  23, 22, 26,  28,  25,  29,  27,  24,  51,   // ` 1-0 - = delete
    48, 12,  13,  14, 15,  17, 16, 32,  34,  31,  35,  33,  30,  42,   // tab q-p [ ] backslash
    57, 0,   1,   2,  3,   5,  4,  38,  40,  37,  41,  39,  36,   // caps a-l ; ' return
    56, 6,   7,   8,  9,   11, 45, 46,  43,  47,  44,  60,   // shift z-/ shift
    63, 59,  58,  55, 49,  54, 61, 123, 125, 126, 124,   // fn ctrl opt cmd space cmd opt arrows
};
}   // namespace

QList<quint16> KeyboardSum::layoutKeyCodes(int layout)
{
    QList<quint16> keys = kAnsi;
    if (layout == ISO) {
        keys.insert(keys.indexOf(50), 10);   // the key beside 1 (section sign)
    } else if (layout == JIS) {
        // No grave key and no right option; yen, underscore, eisu and kana instead.
        keys.removeOne(50);
        keys.removeOne(61);
        keys.insert(keys.indexOf(51), 93);
        keys.insert(keys.indexOf(60), 94);
        keys.insert(keys.indexOf(49), 102);
        keys.insert(keys.indexOf(49) + 1, 104);
    }
    return keys;
}

QString KeyboardSum::layoutName(int layout)
{
    switch (layout) {
    case JIS: return QStringLiteral("JIS");
    case ISO: return QStringLiteral("ISO");
    default: return QStringLiteral("ANSI");
    }
}

int KeyboardSum::layoutForLanguage(const QString &language)
{
    return language.contains(QLatin1String("ja-")) ? JIS : ANSI;
}

int KeyboardSum::referenceSum(int layout, bool hasPowerButton)
{
    static const int sums[3][2] = {{3537, 3664}, {3819, 3946}, {3547, 3674}};
    return sums[std::clamp(layout, 0, 2)][hasPowerButton ? 1 : 0];
}

bool KeyboardSum::hasPowerButton(bool biometricsUsable, int error)
{
    return !(biometricsUsable || error == -5 || error == -7);
}

QList<quint16> KeyboardSum::touchBarKeyCodes() { return {53, 122, 120, 99, 118, 96, 97, 98, 100, 101, 109, 103, 111}; }

bool KeyboardSum::countable(int code)
{
    switch (code) {
    case 76:
    case 115:
    case 116:
    case 117:
    case 119:
    case 121: return false;
    default: return code >= 0 && code <= 254;
    }
}

std::optional<quint16> KeyboardSum::keyCodeForHidUsage(int usagePage, int usage)
{
    if (usagePage != 7) return std::nullopt;
    if (usage == 68) return 103;
    if (usage == 69) return 111;
    return std::nullopt;
}

void KeyboardSum::reset(int layout, bool hasPowerButton, bool touchBar)
{
    m_layout = std::clamp(layout, 0, 2);
    const QList<quint16> keys = layoutKeyCodes(m_layout);
    m_required = QSet<quint16>(keys.begin(), keys.end());
    if (hasPowerButton) m_required.insert(PowerKeyCode);
    m_counted.clear();
    m_preCounted.clear();
    m_sum = 0;
    m_complete = false;
    if (touchBar) {
        for (quint16 code : touchBarKeyCodes()) {
            if (!m_required.contains(code)) continue;   // only keys that have a key view
            m_preCounted.insert(code);
            m_counted.insert(code);
            m_sum += code;
        }
    }
}

KeyboardSum::Press KeyboardSum::press(int code)
{
    if (!countable(code)) return Press::Ignored;
    const quint16 c = quint16(code);
    if (m_counted.contains(c)) return Press::Repeated;
    m_counted.insert(c);
    m_sum += c;
    if (!m_complete && m_counted.contains(m_required)) {
        m_complete = true;
        return Press::Completed;
    }
    return Press::Counted;
}

QList<quint16> KeyboardSum::missing() const
{
    QList<quint16> out;
    for (quint16 c : m_required)
        if (!m_counted.contains(c)) out << c;
    std::sort(out.begin(), out.end());
    return out;
}
