#include "core/base/NetworkAccess.h"
#include "core/base/AsyncTask.h"
#include "core/base/Tls.h"
#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QPointer>

namespace {
QNetworkAccessManager &managerIn(QPointer<QNetworkAccessManager> &slot)
{
    if (!slot) {
        // Owned by the application: requests still in flight at exit end with it.
        slot = new QNetworkAccessManager(QCoreApplication::instance());
        slot->setCookieJar(new QNetworkCookieJar(slot));
    }
    return *slot;
}
}   // namespace

QNetworkAccessManager &NetworkAccess::service()
{
    static QPointer<QNetworkAccessManager> manager;
    return managerIn(manager);
}

QNetworkAccessManager &NetworkAccess::direct()
{
    static QPointer<QNetworkAccessManager> manager;
    return managerIn(manager);
}

void NetworkAccess::warmUp(const QList<QUrl> &serviceAddresses, const QList<QUrl> &directAddresses)
{
    AsyncTask::run(
        QCoreApplication::instance(), [] { return Tls::configuration(); },
        [serviceAddresses, directAddresses](QSslConfiguration tls) {
            // Offered as the requests offer it (HTTP/2, else HTTP/1.1), so that they take this connection.
            tls.setAllowedNextProtocols({QSslConfiguration::ALPNProtocolHTTP2, QSslConfiguration::NextProtocolHttp1_1});
            const auto open = [&tls](QNetworkAccessManager &manager, const QList<QUrl> &addresses) {
                for (const QUrl &url : addresses)
                    if (url.scheme() == QLatin1String("https") && !url.host().isEmpty())
                        manager.connectToHostEncrypted(url.host(), quint16(url.port(443)), tls);
            };
            open(service(), serviceAddresses);
            open(direct(), directAddresses);
        });
}
