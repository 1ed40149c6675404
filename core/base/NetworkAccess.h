#pragma once
// The application's network managers, one per kind of peer, each keeping its
// connections alive and its TLS sessions for every request it sends, with
// cookies in memory only (nothing survives the run):
//   service(): the maker's exam service (the service client, the version check);
//   direct():  the partners' services and the platform vendor's public pages.
// Main thread only. A manager made for an application that has since ended is
// replaced on the next call.
#include <QList>
#include <QUrl>

class QNetworkAccessManager;

namespace NetworkAccess {
QNetworkAccessManager &service();
QNetworkAccessManager &direct();

// Readies TLS (the backend and the extra authorities, read off the main
// thread) and then opens a verified connection to the host of each https
// address, so that the first requests find them ready. Sends no request.
void warmUp(const QList<QUrl> &serviceAddresses, const QList<QUrl> &directAddresses);
}   // namespace NetworkAccess
