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
#include <functional>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

namespace NetworkAccess {
// The most a reply of each kind may hold, well above the largest one its peer
// sends. A reply over its bound is a failed reply (see send()).
namespace ReplyBound {
inline constexpr qint64 VersionText = 4 * 1024;   // a version number
inline constexpr qint64 ServiceJson = 4 * 1024 * 1024;   // the exam service's; the login's exam rules are the largest
inline constexpr qint64 LoggerAck = 64 * 1024;   // the logger's {"RESULT": 0}
inline constexpr qint64 PartnerJson = 1024 * 1024;   // the partners' JSON replies
inline constexpr qint64 PartnerPage = 4 * 1024 * 1024;   // a partner's page shown in a pane
inline constexpr qint64 VendorPage = 256 * 1024;   // the platform vendor's product-name reply
}   // namespace ReplyBound

QNetworkAccessManager &service();
QNetworkAccessManager &direct();
// A manager of the application's own. Every manager made here (these two
// included) ends while the application object still lives: its connections
// close on its own thread, and TLS, asked there, needs the application.
QNetworkAccessManager *newManager();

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
// The reply's body may hold at most maxReplyBytes: a larger announced length,
// or more bytes as they arrive, end the transfer at once, and Qt takes no
// more than the bound and one byte into memory. The body waits in the reply
// to be read once it has finished (nothing reads it earlier).
QNetworkReply *send(QNetworkAccessManager &manager, QNetworkRequest request, const QByteArray &verb,
                    const QByteArray &body, int timeoutMs, qint64 maxReplyBytes);

// Why the reply did not arrive whole ("" when it did, whatever its HTTP
// status): a refused connection, a dropped one (also before any reply), a body
// shorter or longer than announced, a body over the bound, the time-out, TLS.
QString transferError(const QNetworkReply *reply);

// Ends a transfer still under way as failed, with why as its transfer error
// (the caller's finished handlers run as for any failure). A reply that has
// already finished keeps its outcome: what came is not undone.
void giveUp(QNetworkReply *reply, const QString &why);

// Tests: observer sees each reply send() makes, on the thread that sent it,
// before send() returns; empty ends it. Set while nothing is being sent.
void setSentObserverForTesting(std::function<void(QNetworkReply *)> observer);
}   // namespace NetworkAccess
