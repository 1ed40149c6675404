/*
 * Serves localized texts by key from one table, built on first use from JSON files, with every
 * access under one mutex. Keys asked for that have no text are kept for reporting.
 */
#include "core/base/Localized.h"
#include "core/base/Settings.h"
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QMutex>
#include <QSet>

namespace {
QMutex g_lock;
QHash<QString, QString> *g_table = nullptr;
QSet<QString> g_missing;   // keys asked for that have no text

QHash<QString, QString> load()
{
    QHash<QString, QString> table;
    const QString dir = Settings::instance().resourceDir + QLatin1String("/strings/");
    // English first, then the user's language over it.
    QStringList files{dir + QLatin1String("en.json")};
    // For a locale named de_DE this gives de, and de.json is read after en.json.
    const QString lang = QLocale().name().section(QLatin1Char('_'), 0, 0);
    if (lang != QLatin1String("en")) files << dir + lang + QLatin1String(".json");
    for (const QString &path : files) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QJsonObject obj = QJsonDocument::fromJson(f.readAll()).object();
        // A later file overwrites an earlier one's text for the same key. An unreadable file, or
        // content that is not a JSON object, adds nothing. A value that is not a string gives its
        // key an empty text.
        for (auto it = obj.begin(); it != obj.end(); ++it) table.insert(it.key(), it.value().toString());
    }
    return table;
}
}   // namespace

QString Localized::text(const QString &key)
{
    QMutexLocker locker(&g_lock);
    if (!g_table) g_table = new QHash<QString, QString>(load());
    const auto it = g_table->constFind(key);
    if (it != g_table->constEnd()) return *it;
    // A missing key is returned as its own text. The record stops growing at 1000 distinct keys.
    if (g_missing.size() < 1000) g_missing.insert(key);
    return key;
}

bool Localized::has(const QString &key)
{
    QMutexLocker locker(&g_lock);
    if (!g_table) g_table = new QHash<QString, QString>(load());
    return g_table->contains(key);
}

void Localized::reload()
{
    QMutexLocker locker(&g_lock);
    // The missing-key record is kept across a reload.
    delete g_table;
    g_table = new QHash<QString, QString>(load());
}

QStringList Localized::missingKeys()
{
    QMutexLocker locker(&g_lock);
    QStringList out(g_missing.begin(), g_missing.end());
    out.sort();
    return out;
}

void Localized::clearMissingKeys()
{
    QMutexLocker locker(&g_lock);
    g_missing.clear();
}

QStringList Localized::keys()
{
    QMutexLocker locker(&g_lock);
    if (!g_table) g_table = new QHash<QString, QString>(load());
    return g_table->keys();
}
