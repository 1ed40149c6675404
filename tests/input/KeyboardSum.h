#pragma once
// The keyboard item's rules: the three layouts with their key codes, the
// reference sums, and the run's counting. A run passes when every key of the
// layout has been counted; the sum is kept for the trace lines and the page.
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

class KeyboardSum {
public:
    enum Layout { ANSI = 0, JIS = 1, ISO = 2 };
    static constexpr quint16 PowerKeyCode = 127;

    // The key codes of the layout's key views, power key not included.
    static QList<quint16> layoutKeyCodes(int layout);
    static QString layoutName(int layout);
    static int nextLayout(int layout) { return (layout + 1) % 3; }
    // "ja-" in the first preferred language selects JIS, anything else ANSI.
    static int layoutForLanguage(const QString &language);
    // The reference sum (SumKeycode) of the layout for this power-key case.
    static int referenceSum(int layout, bool hasPowerButton);
    // A Mac offering Touch ID (or refusing only for lack of a passcode or a
    // finger, -5 and -7) has no power key.
    static bool hasPowerButton(bool biometricsUsable, int error);
    // Escape and F1 to F12, the keys of the Touch Bar.
    static QList<quint16> touchBarKeyCodes();
    // Codes that never count: keypad Enter, Home, Page Up, Forward Delete, End,
    // Page Down, and everything above 254.
    static bool countable(int code);
    // HID usage page 7: usage 68 is F11 (103), 69 is F12 (111).
    static std::optional<quint16> keyCodeForHidUsage(int usagePage, int usage);

    // A new run on a layout. With a Touch Bar, the Touch Bar keys that have a
    // key view start counted. Keys that no key source of this machine can
    // report are left out of the judgement.
    void reset(int layout, bool hasPowerButton, bool touchBar, const QSet<quint16> &unreadable = {});

    enum class Press { Ignored, Repeated, Counted, Completed };
    Press press(int code);
    // The keys that cannot be read changed during a run (a device went away
    // or came): the layout's keys among them are left out from now on, the
    // others count again, what was counted stays. Completed when only keys
    // now left out were missing.
    Press setUnreadable(const QSet<quint16> &unreadable);

    int sum() const { return m_sum; }
    int layout() const { return m_layout; }
    QSet<quint16> counted() const { return m_counted; }
    QSet<quint16> preCounted() const { return m_preCounted; }
    // Keys of the layout left out because they cannot be read here.
    QSet<quint16> unreadable() const { return m_unreadable; }
    // Keys of the layout still to press, ascending.
    QList<quint16> missing() const;
    bool complete() const { return m_complete; }

private:
    int m_layout = ANSI;
    QSet<quint16> m_required;
    QSet<quint16> m_counted;
    QSet<quint16> m_preCounted;
    QSet<quint16> m_unreadable;
    int m_sum = 0;
    bool m_complete = false;
};
