#pragma once
// Local authentication: biometrics and the login password.
#include <QObject>
#include <QString>
#include <functional>

class Authentication {
public:
    virtual ~Authentication() = default;
    // Whether the biometric policy can be evaluated; *error receives its code.
    virtual bool canEvaluateBiometrics(int *error) const = 0;
    // Asks the owner; reply(success, errorCode) on the main thread.
    virtual void evaluateBiometrics(const QString &reason, QObject *context, std::function<void(bool, int)> reply) = 0;
    virtual bool loginPasswordSet() const = 0;
};
