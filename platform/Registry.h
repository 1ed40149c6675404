#pragma once
// The I/O registry: services, their properties and first-match notifications.
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <functional>

using RegistryId = quint64;   // 0 is "no entry"

// A matching dictionary: by class (subclasses match), by registry name, and
// with property values that must be equal.
struct RegistryMatch {
    QString className;
    QString name;
    QVariantMap properties;

    static RegistryMatch byClass(const QString &cls)
    {
        RegistryMatch m;
        m.className = cls;
        return m;
    }
    static RegistryMatch byName(const QString &n)
    {
        RegistryMatch m;
        m.name = n;
        return m;
    }
    RegistryMatch &withProperty(const QString &key, const QVariant &value)
    {
        properties.insert(key, value);
        return *this;
    }
};

class Registry {
public:
    virtual ~Registry() = default;

    // Services present now. *ok is false when the query itself fails.
    virtual QList<RegistryId> matching(const RegistryMatch &match, bool *ok = nullptr) const = 0;
    virtual bool exists(RegistryId id) const = 0;
    virtual QString className(RegistryId id) const = 0;
    virtual QString name(RegistryId id) const = 0;
    virtual bool conformsTo(RegistryId id, const QString &className) const = 0;
    // All properties; *ok false when they cannot be read.
    virtual QVariantMap properties(RegistryId id, bool *ok = nullptr) const = 0;
    virtual QVariant property(RegistryId id, const QString &key) const = 0;
    // The entry's own property, else the first one found below it (depth first).
    virtual QVariant searchProperty(RegistryId id, const QString &key) const = 0;
    virtual RegistryId parent(RegistryId id) const = 0;
    virtual QList<RegistryId> children(RegistryId id) const = 0;
    // "IODeviceTree:/memory" style paths; 0 when absent.
    virtual RegistryId fromPath(const QString &path) const = 0;
    // The display-information dictionary of an "IODisplayConnect" service.
    virtual QVariantMap displayInfo(RegistryId id) const = 0;

    // First-match notification: fn receives the entries that start matching
    // after this call, on the main thread. Dropped with context. Returns a token.
    virtual int addFirstMatchNotification(const RegistryMatch &match, QObject *context,
                                          std::function<void(const QList<RegistryId> &)> fn) = 0;
    virtual void removeNotification(int token) = 0;

    // The whole registry as JSON (one object per root entry, children nested).
    virtual QJsonObject snapshot() const = 0;
};
