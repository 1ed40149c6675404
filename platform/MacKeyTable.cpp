/*
 * Reads text tables that map X11 key codes to Mac key codes into a hash, and keeps one parsed
 * table per file path for the life of the process.
 */
#include "platform/MacKeyTable.h"
#include <QFile>
#include <QMap>
#include <QMutex>

MacKeyTable MacKeyTable::fromText(const QByteArray &text)
{
    MacKeyTable t;
    // Example: "  9   53  # escape" is cut at '#' and simplified to "9 53", which splits into two
    // parts, so 9 maps to 53. A blank line or a line with three numbers does not give exactly two
    // parts and is skipped.
    for (QByteArray line : text.split('\n')) {
        const int hash = line.indexOf('#');
        if (hash >= 0) line.truncate(hash);
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() != 2) continue;
        bool ok1 = false, ok2 = false;
        const uint x11 = parts[0].toUInt(&ok1);
        const uint mac = parts[1].toUInt(&ok2);
        // Non-numbers and Mac codes above 0xffff are dropped. If an X11 code appears twice,
        // QHash::insert replaces the value, so the later line wins.
        if (ok1 && ok2 && mac <= 0xffff) t.m_map.insert(x11, quint16(mac));
    }
    return t;
}

const MacKeyTable &MacKeyTable::fromFile(const QString &path)
{
    static QMutex mutex;
    static QMap<QString, MacKeyTable> tables;
    QMutexLocker lock(&mutex);
    auto it = tables.find(path);
    if (it == tables.end()) {
        QFile f(path);
        // A file that cannot be opened is kept as an empty table, so later calls for that path get
        // the empty table without trying the file again.
        it = tables.insert(path, f.open(QIODevice::ReadOnly) ? fromText(f.readAll()) : MacKeyTable());
    }
    return *it;
}

std::optional<quint16> MacKeyTable::macKeyCode(quint32 x11KeyCode) const
{
    const auto it = m_map.constFind(x11KeyCode);
    if (it == m_map.constEnd()) return std::nullopt;
    return *it;
}
