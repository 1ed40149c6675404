#pragma once
// The application's side of the trace log: when sending may start, the fixed
// fields of every upload, and the upload through the service client. Also the
// facts that the trace log, crash reports and feedback share.
#include "core/base/ZevLogSender.h"
#include <QString>
#include <functional>
#include <optional>

// Machine facts these reports carry. core/base cannot see the device facts
// (hardware/), so start-up installs a provider that reads them.
struct ReportFacts {
    QString serialNumber;   // deviceInfo.sysSerialNumber
    QString modelName;   // deviceInfo.sysModelName ("MacBook Pro")
    std::optional<QString> modelNameFromWeb;   // deviceInfo.ModelNameFromWeb, unset when nil
};

class AppLogDelegate : public ZevLogSenderDelegate {
public:
    static AppLogDelegate &shared();

    // Start-up: routes console output through the redactor, registers the
    // entrance code as a secret, starts the sender and becomes its delegate.
    // Main thread.
    static void install();

    // Provider of the machine facts; main thread only. Without one the facts are empty.
    static void setFactsProvider(std::function<ReportFacts()> provider);
    static ReportFacts facts();

    // The application's bundle identifier as the services know it.
    static QString bundleIdentifier();

    bool lwLogSenderShouldStartSending(ZevLogSender *sender) override;
    QVariantMap lwLogSenderGetParameterForAPI(ZevLogSender *sender) override;
    void lwLogSenderCallApiWithParam(ZevLogSender *sender, const QVariantMap &params,
                                     std::function<void(const QVariantMap &)> reply) override;

private:
    AppLogDelegate() = default;
};
