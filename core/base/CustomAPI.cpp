#include "core/base/CustomAPI.h"
#include <QTimer>

// Placeholder transport until the service client lands: every request fails
// as a transport failure would.
void CustomAPI::postToServerWithType(int, const QVariantMap &, QObject *target, Reply onReply,
                                     const QVariant &identifier)
{
    QPointer<QObject> guard(target);
    QTimer::singleShot(0, [guard, onReply, identifier] {
        if (guard && onReply) onReply(QVariantMap{{QStringLiteral("RESULT"), -100}}, identifier);
    });
}

void CustomAPI::postJsonToUrl(const QString &, const QVariantMap &params, QObject *target, Reply onReply,
                              const QVariant &identifier)
{
    postToServerWithType(-1, params, target, onReply, identifier);
}

QVariantMap CustomAPI::postToServerWithTypeSync(int, const QVariantMap &, int)
{
    return QVariantMap{{QStringLiteral("RESULT"), -100}};
}
