#pragma once
// The application's network managers, one per kind of peer, each keeping its
// connections alive and its TLS sessions for every request it sends, with
// cookies in memory only (nothing survives the run):
//   service(): the maker's exam service (the service client, the version check);
//   direct():  the partners' services and the platform vendor's public pages.
// Main thread only. A manager made for an application that has since ended is
// replaced on the next call.
class QNetworkAccessManager;

namespace NetworkAccess {
QNetworkAccessManager &service();
QNetworkAccessManager &direct();
} // namespace NetworkAccess
