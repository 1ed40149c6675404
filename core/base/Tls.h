#pragma once
// TLS for every connection: the system's authorities plus, when the
// "extra-ca" setting names a PEM file, the authorities in it. Peer and host
// name verification always stay on.
#include <QSslConfiguration>

namespace Tls {
QSslConfiguration configuration();
}
