#pragma once
// How a failing test shows Qt's values: as text. GoogleTest takes QString and
// QByteArray for lists of QChar and char and shows other types it does not
// know as byte dumps ("2-byte object <4B-00>"). These printers are found by
// argument lookup wherever GoogleTest prints a value, also inside lists, maps
// and optionals (a map as its (key, value) pairs, where GoogleTest would list
// only its values); every test source gets this header (autotests/CMakeLists.txt).
#include <QByteArray>
#include <QChar>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1String>
#include <QMap>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringView>
#include <QUrl>
#include <QVariant>
#include <gtest/gtest-printers.h>
#include <ostream>
#include <string>

namespace QtPrinters {
// Quoted UTF-8 with quotes, backslashes and control characters escaped.
inline void quoted(const QByteArray &utf8, std::ostream *os)
{
    static const char hex[] = "0123456789ABCDEF";
    *os << '"';
    for (const char c : utf8) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') *os << '\\' << c;
        else if (c == '\n') *os << "\\n";
        else if (c == '\t') *os << "\\t";
        else if (c == '\r') *os << "\\r";
        else if (u < 0x20 || u == 0x7F) *os << "\\x" << hex[u >> 4] << hex[u & 0xF];
        else *os << c;
    }
    *os << '"';
}

// A map's entries as (key, value) pairs: GoogleTest would list its values only.
template <class Map> void entries(const Map &map, std::ostream *os)
{
    *os << '{';
    const char *separator = " ";
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        *os << separator << '(' << ::testing::PrintToString(it.key()) << ", " << ::testing::PrintToString(it.value())
            << ')';
        separator = ", ";
    }
    *os << " }";
}
}   // namespace QtPrinters

// A text literal compared with a Qt text shows as text too (GoogleTest shows
// it as an address unless the other side is a std::string).
namespace testing::internal {
struct QtLiteralAsText {
    static std::string Format(const char *value) { return ::testing::PrintToString(value); }
};
template <> class FormatForComparison<const char *, QString> : public QtLiteralAsText {
};
template <> class FormatForComparison<char *, QString> : public QtLiteralAsText {
};
template <> class FormatForComparison<const char *, QByteArray> : public QtLiteralAsText {
};
template <> class FormatForComparison<char *, QByteArray> : public QtLiteralAsText {
};
}   // namespace testing::internal

template <class K, class V> void PrintTo(const QMap<K, V> &map, std::ostream *os) { QtPrinters::entries(map, os); }
template <class K, class V> void PrintTo(const QHash<K, V> &map, std::ostream *os) { QtPrinters::entries(map, os); }

inline void PrintTo(const QString &s, std::ostream *os)
{
    if (s.isNull()) *os << "null ";
    QtPrinters::quoted(s.toUtf8(), os);
}
inline void PrintTo(QStringView s, std::ostream *os) { QtPrinters::quoted(s.toUtf8(), os); }
inline void PrintTo(QLatin1String s, std::ostream *os) { QtPrinters::quoted(QString(s).toUtf8(), os); }
inline void PrintTo(const QByteArray &b, std::ostream *os)
{
    if (b.isNull()) *os << "null ";
    *os << "bytes ";
    QtPrinters::quoted(b, os);
}
inline void PrintTo(QChar c, std::ostream *os)
{
    *os << "QChar ";
    QtPrinters::quoted(QString(c).toUtf8(), os);
}
inline void PrintTo(const QJsonObject &o, std::ostream *os)
{
    *os << QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString();
}
inline void PrintTo(const QJsonArray &a, std::ostream *os)
{
    *os << QJsonDocument(a).toJson(QJsonDocument::Compact).toStdString();
}
inline void PrintTo(const QJsonValue &v, std::ostream *os)
{
    // A lone value written as the one element of a list.
    const QByteArray list = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
    *os << (v.isUndefined() ? QByteArray("undefined") : list.mid(1, list.size() - 2)).toStdString();
}
inline void PrintTo(const QVariant &v, std::ostream *os)
{
    if (!v.isValid()) {
        *os << "QVariant()";
        return;
    }
    *os << "QVariant(" << v.typeName() << ", ";
    PrintTo(QJsonValue::fromVariant(v), os);
    *os << ')';
}
inline void PrintTo(const QUrl &u, std::ostream *os)
{
    *os << "QUrl ";
    QtPrinters::quoted(u.toString().toUtf8(), os);
}
inline void PrintTo(const QPoint &p, std::ostream *os) { *os << "QPoint(" << p.x() << ", " << p.y() << ')'; }
inline void PrintTo(const QPointF &p, std::ostream *os) { *os << "QPointF(" << p.x() << ", " << p.y() << ')'; }
inline void PrintTo(const QSize &s, std::ostream *os) { *os << "QSize(" << s.width() << ", " << s.height() << ')'; }
inline void PrintTo(const QRect &r, std::ostream *os)
{
    *os << "QRect(" << r.x() << ", " << r.y() << ' ' << r.width() << 'x' << r.height() << ')';
}
