#pragma once
// The golden files (autotests/golden/): what a run on each Mac profile sent,
// kept in the one layout their writer gives, so that regenerating them
// changes only what the run changed. With CORVANE_UPDATE_GOLDEN=1 the tests
// that own them write them from the run before comparing; a file that
// compares equal but is not in that layout fails, as regenerating would
// rewrite it.
#include "CorvanePaths.h"
#include <QByteArray>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace GoldenFile {

inline QString path(const QString &name)
{
    return QStringLiteral(CORVANE_SOURCE_RESOURCE_DIR "/../autotests/golden/") + name;
}

inline bool updating() { return qEnvironmentVariableIsSet("CORVANE_UPDATE_GOLDEN"); }

// The layout: Qt's indented JSON (four spaces, keys in order, an empty list
// or object over two lines, LF line ends, a final newline).
inline QByteArray text(const QJsonObject &record) { return QJsonDocument(record).toJson(QJsonDocument::Indented); }

inline bool write(const QString &name, const QJsonObject &record)
{
    QFile f(path(name));
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text(record)) == text(record).size();
}

// The file's bytes; empty when it cannot be read.
inline QByteArray read(const QString &name)
{
    QFile f(path(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Empty when the file holds exactly what writing record gives; otherwise
// the first line where they part.
inline QString difference(const QByteArray &file, const QJsonObject &record)
{
    const QByteArray written = text(record);
    if (file == written) return QString();
    const QList<QByteArray> a = file.split('\n'), b = written.split('\n');
    qsizetype i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    return QStringLiteral("line %1: the file has \"%2\", writing the run gives \"%3\"")
        .arg(i + 1)
        .arg(QString::fromUtf8(a.value(i, "(end)")), QString::fromUtf8(b.value(i, "(end)")));
}

}   // namespace GoldenFile
