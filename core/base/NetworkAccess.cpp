#include "core/base/NetworkAccess.h"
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
} // namespace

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
