#pragma once
// A copy of a shipped machine profile in a temporary folder, with sections or
// facts replaced: the small fixture for one machine variant.
#include "platform/MachineProfile.h"
#include "core/base/Settings.h"
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

class TempProfile {
public:
    explicit TempProfile(const QString &base = QStringLiteral("macbookpro-intel-touchbar"))
    {
        const QDir from(MachineProfile::resolve(base));
        for (const QString &f : from.entryList(QDir::Files)) QFile::copy(from.filePath(f), m_dir.filePath(f));
    }
    // Writes <section>.json; a null value removes the section.
    TempProfile &set(const QString &section, const QJsonValue &value)
    {
        const QString path = m_dir.filePath(section + QStringLiteral(".json"));
        QFile::remove(path);
        if (value.isNull()) return *this;
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(value.isArray() ? QJsonDocument(value.toArray()).toJson() : QJsonDocument(value.toObject()).toJson());
        return *this;
    }
    // One key of a section (profile.json for facts).
    TempProfile &setKey(const QString &section, const QString &key, const QJsonValue &value)
    {
        QFile f(m_dir.filePath(section + QStringLiteral(".json")));
        QJsonObject o;
        if (f.open(QIODevice::ReadOnly)) o = QJsonDocument::fromJson(f.readAll()).object();
        f.close();
        o.insert(key, value);
        return set(section, o);
    }
    bool load() { return MachineProfile::load(m_dir.path()); }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};
