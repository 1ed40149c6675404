/*
 * Static helpers give each layout's key codes, its name, its reference sum and the rules for which
 * codes count; a KeyboardSum object then holds one run. reset fixes the set of keys a layout
 * requires, press adds each new countable code to the counted set and to the sum, and
 * setUnreadable moves keys between required and left out while a run is under way. Completion is
 * reported once per run, by whichever of press or setUnreadable first finds every required key
 * counted.
 */
#include "tests/input/KeyboardSum.h"
#include "tests/input/KeyboardLayouts.h"
#include <algorithm>

QList<quint16> KeyboardSum::layoutKeyCodes(int layout)
{
    QList<quint16> keys;
    for (const KeyCap &k : KeyboardLayouts::keys(layout))
        if (k.code != PowerKeyCode) keys.append(k.code);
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
    // Any layout outside 0 to 2 is clamped, so referenceSum(5, true) reads sums[2][1], the ISO row
    // with the power key.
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

void KeyboardSum::reset(int layout, bool hasPowerButton, bool touchBar, const QSet<quint16> &unreadable)
{
    m_layout = std::clamp(layout, 0, 2);
    const QList<quint16> keys = layoutKeyCodes(m_layout);
    m_required = QSet<quint16>(keys.begin(), keys.end());
    if (hasPowerButton) m_required.insert(PowerKeyCode);
    // Only layout keys can be left out: unreadable codes outside the required set are dropped, and
    // the ones kept are removed from what must be pressed.
    m_unreadable = m_required & unreadable;
    m_required -= m_unreadable;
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
    // A repeat returns before the sum changes, so each code adds to the sum once; a countable code
    // outside the layout still adds to the sum, though completion never needs it.
    if (m_counted.contains(c)) return Press::Repeated;
    m_counted.insert(c);
    m_sum += c;
    // m_complete makes Completed come back only once per run; if reset left the required set
    // empty, the first counted press completes.
    if (!m_complete && m_counted.contains(m_required)) {
        m_complete = true;
        return Press::Completed;
    }
    return Press::Counted;
}

KeyboardSum::Press KeyboardSum::setUnreadable(const QSet<quint16> &unreadable)
{
    const QSet<quint16> all = m_required | m_unreadable;
    m_unreadable = all & unreadable;
    m_required = all - m_unreadable;
    if (!m_complete && m_counted.contains(m_required)) {
        m_complete = true;
        return Press::Completed;
    }
    return Press::Ignored;
}

QList<quint16> KeyboardSum::missing() const
{
    QList<quint16> out;
    for (quint16 c : m_required)
        if (!m_counted.contains(c)) out << c;
    // QSet has no order, so the list is sorted here to come out ascending.
    std::sort(out.begin(), out.end());
    return out;
}
