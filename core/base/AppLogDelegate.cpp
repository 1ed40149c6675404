/*
 * Connects the trace log sender to the application. install() sets up redaction and starts the
 * sender with this singleton as its delegate. The delegate callbacks read machine facts from a
 * provider installed at start-up. Sending waits until both the serial number and the model are
 * known. Each upload carries fixed type, OS and bundle fields, plus the serial number (as IMEI and
 * SERIAL) and the model, and goes out through CustomAPI with general type 1.
 */
#include "core/base/AppLogDelegate.h"
#include "core/base/CustomAPI.h"
#include "core/base/Redaction.h"
#include "core/base/Settings.h"

namespace {
// Empty until setFactsProvider; facts() then returns a default ReportFacts.
std::function<ReportFacts()> g_provider;
}

AppLogDelegate &AppLogDelegate::shared()
{
    static AppLogDelegate *instance = new AppLogDelegate();
    return *instance;
}

void AppLogDelegate::install()
{
    Redaction::installMessageHandler();
    // The entrance code is registered with the redactor before the sender is started.
    Redaction::registerSecret(Settings::instance().entranceCode);
    ZevLogSender &sender = ZevLogSender::sharedInstance();
    sender.start();
    sender.setDelegate(&shared());
}

void AppLogDelegate::setFactsProvider(std::function<ReportFacts()> provider) { g_provider = std::move(provider); }

ReportFacts AppLogDelegate::facts() { return g_provider ? g_provider() : ReportFacts(); }

QString AppLogDelegate::bundleIdentifier() { return QStringLiteral("app.corvane.Corvane"); }

bool AppLogDelegate::lwLogSenderShouldStartSending(ZevLogSender *)
{
    const ReportFacts f = facts();
    // Without a provider both facts are empty, so sending never starts.
    return !f.serialNumber.isEmpty() && !f.modelName.isEmpty();
}

QVariantMap AppLogDelegate::lwLogSenderGetParameterForAPI(ZevLogSender *)
{
    const ReportFacts f = facts();
    return QVariantMap{
        {QStringLiteral("TYPE"), QStringLiteral("QMV")},
        {QStringLiteral("OS"), QStringLiteral("OSX")},
        {QStringLiteral("IMEI"), f.serialNumber.isNull() ? QString(QLatin1String("")) : f.serialNumber},
        {QStringLiteral("SERIAL"), f.serialNumber.isNull() ? QString(QLatin1String("")) : f.serialNumber},
        {QStringLiteral("MODEL"), f.modelName.isNull() ? QString(QLatin1String("")) : f.modelName},
        {QStringLiteral("BUNDLE_ID"), bundleIdentifier()},
    };
}

void AppLogDelegate::lwLogSenderCallApiWithParam(ZevLogSender *sender, const QVariantMap &params,
                                                 std::function<void(const QVariantMap &)> reply)
{
    // Only the answer map reaches the sender's reply; the second value is dropped.
    CustomAPI::postToServerWithGeneralType(
        1, params, sender, [reply](const QVariantMap &answer, const QVariant &) { reply(answer); }, QVariantMap());
}
