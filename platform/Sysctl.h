#pragma once
// Kernel state by name, as sysctl reads it.
#include <QString>
#include <QtGlobal>
#include <optional>

class Sysctl {
public:
    virtual ~Sysctl() = default;
    // Thread-safe. Empty optional when the name does not exist.
    virtual std::optional<QString> string(const QString &name) const = 0;
    virtual std::optional<qint64> number(const QString &name) const = 0;
};
