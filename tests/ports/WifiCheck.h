#pragma once
// The Wi-Fi item's rules: one read of the Wi-Fi client, its addresses and the
// reachability of a fixed host (made off the main thread), the address
// choice, the extra facts and the verdict.
#include "platform/Network.h"
#include "platform/WifiClient.h"
#include "tests/common/ItemVerdict.h"
#include <QMap>
#include <QVariantList>
#include <optional>

namespace WifiCheck {

// Everything one read found, handed to the main thread as a copy.
struct Read {
    quint64 generation = 0;
    QString connectedSsid;   // at the start of the read; empty: not joined
    QStringList networks;   // one name per scanned network ("unknown ssid" without one)
    bool joined = false;   // asked again after the scan
    QString ssid;   // the joined network's name at that moment
    QString hardwareAddress;
    double transmitRate = 0;
    quint32 transmitPower = 0;
    int rssi = 0;
    QString ipAddress;
    bool reachabilityAsked = false;
    std::optional<quint32> flags;
};

// Reads the Wi-Fi client; any thread. The reachability is asked only when the
// signal is at least threshold (a blocking query).
Read read(const Network &network, const WifiClient *client, const QString &host, double threshold, quint64 generation);

// Every address of every interface that is up, keyed "<interface>/ipv4" or "/ipv6"; a later one wins.
QMap<QString, QString> addresses(const QList<InterfaceAddress> &list);
// A routable address (not link-local, loopback, multicast or unspecified) of
// the interface that carries Wi-Fi (en0 when it is not named), IPv4 first
// when preferIPv4; "0.0.0.0" when it has none. Another interface's address
// (awdl0's fe80::, bridge0's 169.254.) is never the Wi-Fi address.
QString chooseAddress(const QList<InterfaceAddress> &list, const QString &wifiInterface, bool preferIPv4);
bool isRoutable(const QString &address);

// The six extra facts, in the wire order 47, 15, 70, 71, 72, 45.
QVariantList extras(const Read &r);

bool reachable(const std::optional<quint32> &flags);

enum class Reason { None, NotJoined, WeakSignal, NotReachable };
struct Verdict {
    ItemVerdict verdict = ItemVerdict::None;
    Reason reason = Reason::None;
};
Verdict verdict(const Read &r, double threshold);

}   // namespace WifiCheck
