#pragma once
// The signed-in cloud account.
#include <QByteArray>
#include <optional>

class CloudIdentity {
public:
    virtual ~CloudIdentity() = default;
    // The signed-in account's opaque identity token; nothing when signed out.
    virtual std::optional<QByteArray> ubiquityIdentityToken() const = 0;
};
