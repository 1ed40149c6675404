#pragma once
// A shipped machine profile copied to a temporary folder with some of its
// section files changed (a machine that does not heat, a fan that does not
// spin up, a start above the guard limits), loaded as the current profile.
#include "platform/sim/MachineProfile.h"
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <functional>
#include <utility>

class ProfileVariant {
public:
    using Change = std::function<void(QJsonObject &)>;
    ProfileVariant(const QString &base, const QString &section, const Change &change)
        : ProfileVariant(base, {{section, change}})
    {
    }
    // Several sections changed at once, each by its function.
    ProfileVariant(const QString &base, const QList<std::pair<QString, Change>> &changes)
    {
        const QString from = MachineProfile::resolve(base);
        for (const QString &name : QDir(from).entryList(QDir::Files))
            QFile::copy(from + QLatin1Char('/') + name, m_dir.path() + QLatin1Char('/') + name);
        for (const auto &[section, change] : changes) {
            const QString file = m_dir.path() + QLatin1Char('/') + section + QStringLiteral(".json");
            QFile in(file);
            QJsonObject o;
            if (in.open(QIODevice::ReadOnly)) o = QJsonDocument::fromJson(in.readAll()).object();
            in.close();
            change(o);
            QFile out(file);
            if (out.open(QIODevice::WriteOnly | QIODevice::Truncate)) out.write(QJsonDocument(o).toJson());
            out.close();
        }
        m_ok = MachineProfile::load(m_dir.path(), &m_error);
    }
    bool ok() const { return m_ok; }
    // Why the changed profile was refused (empty when it loaded).
    QString error() const { return m_error; }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    bool m_ok = false;
    QString m_error;
};

// smc.json: sets one key's hex bytes.
inline void setSmcKeyHex(QJsonObject &smc, const QString &key, const QString &hex)
{
    QJsonArray keys = smc.value(QStringLiteral("keys")).toArray();
    for (int i = 0; i < keys.size(); ++i) {
        QJsonArray k = keys[i].toArray();
        if (k.size() >= 4 && k[0].toString() == key) {
            k[3] = hex;
            keys[i] = k;
        }
    }
    smc.insert(QStringLiteral("keys"), keys);
}

inline void setThermal(QJsonObject &smc, const QString &field, double value)
{
    QJsonObject t = smc.value(QStringLiteral("thermal")).toObject();
    t.insert(field, value);
    smc.insert(QStringLiteral("thermal"), t);
}
