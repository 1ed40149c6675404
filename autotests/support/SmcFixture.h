#pragma once
// A throw-away machine profile for the SMC, battery and Bluetooth tests: a
// temporary folder with profile.json and the given section files, loaded as the
// current profile. The previous profile comes back when the fixture dies.
#include "platform/sim/MachineProfile.h"
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QTemporaryDir>
#include <memory>

class FixtureProfile {
public:
    explicit FixtureProfile(const QMap<QString, QJsonValue> &sections)
        : m_previous(MachineProfile::current().folder()),
          m_dir(std::make_unique<QTemporaryDir>())
    {
        write(QStringLiteral("profile.json"), QJsonObject{{"name", "fixture"}, {"description", "test machine"}});
        for (auto it = sections.cbegin(); it != sections.cend(); ++it)
            write(it.key() + QStringLiteral(".json"), it.value());
        m_ok = MachineProfile::load(m_dir->path(), &m_error);
    }
    ~FixtureProfile()
    {
        if (!m_previous.isEmpty()) MachineProfile::load(m_previous);
    }
    bool ok() const { return m_ok; }
    QString error() const { return m_error; }

private:
    void write(const QString &name, const QJsonValue &v)
    {
        QFile f(m_dir->path() + QLatin1Char('/') + name);
        if (!f.open(QIODevice::WriteOnly)) return;
        f.write(v.isArray() ? QJsonDocument(v.toArray()).toJson() : QJsonDocument(v.toObject()).toJson());
    }
    QString m_previous;
    std::unique_ptr<QTemporaryDir> m_dir;
    bool m_ok = false;
    QString m_error;
};

// One smc.json key entry: [key, type, size, hex].
inline QJsonArray smcKey(const char *key, const char *type, const char *hex)
{
    const QByteArray bytes = QByteArray::fromHex(hex);
    return QJsonArray{QString::fromLatin1(key), QString::fromLatin1(type), int(bytes.size()), QString::fromLatin1(hex)};
}

// smc.json with the given keys and a matching "#KEY".
inline QJsonObject smcSection(QJsonArray keys)
{
    keys.prepend(smcKey("#KEY", "ui32", QByteArray::number(keys.size() + 1, 16).rightJustified(8, '0').constData()));
    return QJsonObject{{"keys", keys}};
}
