#pragma once
// This machine's keys as Mac key codes: a table from the X11 key code (the
// evdev code + 8, what Qt reports as the native scan code under xcb) to the
// Mac virtual key code of the key in the same place.
#include <QHash>
#include <QString>
#include <optional>

class MacKeyTable {
public:
    // Lines "x11 mac  # name"; '#' starts a comment. Unreadable lines are skipped.
    static MacKeyTable fromText(const QByteArray &text);
    // Read once per path and kept.
    static const MacKeyTable &fromFile(const QString &path);

    std::optional<quint16> macKeyCode(quint32 x11KeyCode) const;
    int size() const { return int(m_map.size()); }

private:
    QHash<quint32, quint16> m_map;
};
