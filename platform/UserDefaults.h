#pragma once
// User defaults: values of preference domains, whole persistent domains, and
// the user's languages and locale.
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <optional>

class UserDefaults {
public:
    virtual ~UserDefaults() = default;
    // Invalid when the domain or the key is absent. "NSGlobalDomain" holds the global ones.
    virtual QVariant value(const QString &domain, const QString &key) const = 0;
    virtual std::optional<QVariantMap> persistentDomain(const QString &name) const = 0;
    virtual void setPersistentDomain(const QString &name, const QVariantMap &values) = 0;
    virtual void removePersistentDomain(const QString &name) = 0;
    virtual QStringList preferredLanguages() const = 0;
    virtual QString localeIdentifier() const = 0;
};
