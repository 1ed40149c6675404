#pragma once
// TLS for every connection: the system's authorities plus, when the
// "extra-ca" setting names a PEM file, the authorities in it. Peer and host
// name verification always stay on.
#include <QSslConfiguration>

namespace Tls {
QSslConfiguration configuration();
// Main thread: loads the TLS library and reads the authorities on a worker,
// once and PrepareDelayMs after the first call, so that the first request
// made later does not wait for them.
void prepare();
inline constexpr int PrepareDelayMs = 1000;

// Whether chain (leaf first, as a peer presented it) verifies against the
// extra authorities alone and names host. For engines that do not see the
// extra authorities themselves (the web engine): an error there is accepted
// only when this holds. False without an extra authority.
bool chainVerifiesWithExtraCa(const QList<QSslCertificate> &chain, const QString &host);
}
