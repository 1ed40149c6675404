#pragma once
// The simulated Mac behind the platform interfaces. Tests reach the
// recording parts (opened URLs, quit requests) through these classes.
#include "platform/Platform.h"
#include <QMutex>
#include <QPointer>
#include <QSet>
#include <QHash>

class SimRegistry : public Registry {
public:
    QList<RegistryId> matching(const RegistryMatch &match, bool *ok = nullptr) const override;
    bool exists(RegistryId id) const override;
    QString className(RegistryId id) const override;
    QString name(RegistryId id) const override;
    bool conformsTo(RegistryId id, const QString &className) const override;
    QVariantMap properties(RegistryId id, bool *ok = nullptr) const override;
    QVariant property(RegistryId id, const QString &key) const override;
    QVariant searchProperty(RegistryId id, const QString &key) const override;
    RegistryId parent(RegistryId id) const override;
    QList<RegistryId> children(RegistryId id) const override;
    RegistryId fromPath(const QString &path) const override;
    QVariantMap displayInfo(RegistryId id) const override;
    int addFirstMatchNotification(const RegistryMatch &match, QObject *context,
                                  std::function<void(const QList<RegistryId> &)> fn) override;
    void removeNotification(int token) override;
    QJsonObject snapshot() const override;

    // Simulator-only: the "smart" object of an entry in registry.json.
    QJsonObject smartSource(RegistryId id) const;

    // Whether a matching dictionary's value equals a property (numbers by value).
    static bool valuesEqual(const QVariant &a, const QVariant &b);

private:
    struct Entry {
        RegistryId id = 0;
        RegistryId parent = 0;
        QList<RegistryId> children;
        QString cls;
        QString name;
        QStringList conforms;
        QString path;
        QVariantMap properties;
        bool unreadable = false;
        double appearAt = 0;
        double removeAt = -1;
        QJsonObject smart;
        QVariantMap displayInfo;
    };
    struct Notification {
        int token;
        RegistryMatch match;
        QPointer<QObject> context;
        std::function<void(const QList<RegistryId> &)> fn;
        QSet<RegistryId> seen;
        quint64 generation;
    };
    void refresh() const;
    void addEntry(const QJsonObject &o, RegistryId parent) const;
    const Entry *entry(RegistryId id) const;   // present entries only
    bool present(const Entry &e, double now) const;
    bool matches(const Entry &e, const RegistryMatch &m) const;
    void fire(int token);
    void schedule(int token);
    QJsonObject toJson(const Entry &e) const;

    mutable quint64 m_generation = 0;
    mutable QHash<RegistryId, Entry> m_entries;
    mutable QList<RegistryId> m_order;   // depth-first registry order
    mutable QList<RegistryId> m_roots;
    QHash<int, Notification> m_notifications;
    int m_nextToken = 1;
};

class SimDesktop : public Desktop {
public:
    bool openUrl(const QUrl &url) override;
    void quit(int exitStatus = 0) override;

    QList<QUrl> openedUrls;
    QList<int> quitRequests;
    // Tests replace the real quit; nullptr restores it.
    std::function<void(int)> quitHandler;
};

namespace Platform {
SimRegistry &simRegistry();
SimDesktop &simDesktop();
// The text of a command line as the profile's "commands.json" keys it.
QString commandKey(const QString &program, const QStringList &arguments);
} // namespace Platform
