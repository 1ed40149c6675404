#pragma once
// The application's network managers, one per kind of peer, each keeping its
// connections alive and its TLS sessions for every request it sends, with
// cookies in memory only (nothing survives the run):
//   service(): the maker's exam service (the service client, the version check);
//   direct():  the partners' services and the platform vendor's public pages.
// Main thread only. A manager made for an application that has since ended is
// replaced on the next call.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

namespace NetworkAccess {
QNetworkAccessManager &service();
QNetworkAccessManager &direct();

// Readies TLS (the backend and the extra authorities, read off the main
// thread) and then opens a verified connection to the host of each https
// address, so that the first requests find them ready. Sends no request.
void warmUp(const QList<QUrl> &serviceAddresses, const QList<QUrl> &directAddresses);

// Sends one request with manager; every request of the application goes
// through here. A body leaves once: when the connection closes before the
// reply, the reply fails, where Qt's HTTP channel would rewind the body and
// send it again (up to three more times). A GET has no body to refuse the
// rewind and is left to Qt, which may repeat it. timeoutMs bounds the whole
// exchange, from sending to the last byte of the reply, not just silence.
QNetworkReply *send(QNetworkAccessManager &manager, QNetworkRequest request, const QByteArray &verb,
                    const QByteArray &body, int timeoutMs);

// Why the reply did not arrive whole ("" when it did, whatever its HTTP
// status): a refused connection, a dropped one (also before any reply), a body
// shorter than announced, the time-out, TLS.
QString transferError(const QNetworkReply *reply);
}   // namespace NetworkAccess
