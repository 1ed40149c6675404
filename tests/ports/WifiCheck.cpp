/*
 * Gathers one Wi-Fi read and turns it into an address, extra facts and a verdict. read fills a
 * Read from the Network and the optional WifiClient, stopping early when no network is joined or
 * there is no client. chooseAddress and isRoutable pick the client's address, and extras packs six
 * facts for upload. verdict judges a Read against the same threshold that read used to decide
 * whether to ask about reachability. The generation passed to read is copied into the result
 * unchanged.
 */
#include "tests/ports/WifiCheck.h"
#include "platform/Network.h"
#include <QHostAddress>
#include <algorithm>

namespace WifiCheck {

Read read(const Network &network, const WifiClient *client, const QString &host, double threshold, quint64 generation)
{
    Read r;
    r.generation = generation;
    r.connectedSsid = network.currentSsid();
    // Every scanned network adds one entry, so two networks with no name give two "unknown ssid"
    // entries.
    for (const WifiNetworkInfo &n : network.scan())
        r.networks << (n.ssid.isEmpty() ? QStringLiteral("unknown ssid") : n.ssid);
    r.ssid = network.currentSsid();
    r.joined = !r.ssid.isEmpty();
    // When not joined, rssi stays 0, ipAddress stays empty and flags stay unset; verdict then
    // gives None/NotJoined.
    if (!r.joined) return r;
    r.rssi = network.interfaceRssi();
    if (!client) {   // a machine without the interface's facts: addresses unknown, host not reachable
        r.ipAddress = QStringLiteral("0.0.0.0");
        return r;
    }
    r.hardwareAddress = client->hardwareAddress();
    r.transmitRate = client->transmitRate();
    r.transmitPower = client->transmitPower();
    r.ipAddress = chooseAddress(client->interfaceAddressList(), client->interfaceName(), true);
    // Below the threshold no query is made. For example, with threshold -70 and rssi -75 flags
    // stay unset, but verdict stops earlier at WeakSignal.
    if (double(r.rssi) >= threshold) {
        r.reachabilityAsked = true;
        r.flags = client->reachabilityFlags(host);
    }
    return r;
}

// Skips interfaces that are down, families other than 4 and 6, and empty addresses. Keys look like
// "en0/ipv4"; QMap::insert replaces the value, so a later address of the same interface and family
// wins.
QMap<QString, QString> addresses(const QList<InterfaceAddress> &list)
{
    QMap<QString, QString> out;
    for (const InterfaceAddress &a : list) {
        if (!a.up || (a.family != 4 && a.family != 6) || a.address.isEmpty()) continue;
        out.insert(
            QStringLiteral("%1/%2").arg(a.interface, a.family == 4 ? QStringLiteral("ipv4") : QStringLiteral("ipv6")),
            a.address);
    }
    return out;
}

bool isRoutable(const QString &address)
{
    const QHostAddress a(address);
    // A string that does not parse gives a null QHostAddress and is rejected here.
    if (a.isNull() || a.isLoopback() || a.isLinkLocal() || a.isMulticast() || a.isBroadcast()) return false;
    return a != QHostAddress(QHostAddress::AnyIPv4) && a != QHostAddress(QHostAddress::AnyIPv6);
}

QString chooseAddress(const QList<InterfaceAddress> &list, const QString &wifiInterface, bool preferIPv4)
{
    const QString wifi = wifiInterface.isEmpty() ? QStringLiteral("en0") : wifiInterface;
    // Tries the preferred family first, then the other. For example, with preferIPv4 and only a
    // routable IPv6 address on the interface, the first pass finds nothing and the second returns
    // the IPv6 address.
    for (const int family : {preferIPv4 ? 4 : 6, preferIPv4 ? 6 : 4}) {
        QString found;   // a later address of the interface replaces an earlier one
        for (const InterfaceAddress &a : list)
            if (a.up && a.interface == wifi && a.family == family && isRoutable(a.address)) found = a.address;
        if (!found.isEmpty()) return found;
    }
    return QStringLiteral("0.0.0.0");
}

QVariantList extras(const Read &r)
{
    const auto fact = [](int id, const QVariant &value) {
        return QVariantMap{{QStringLiteral("EXTRA_ID"), id}, {QStringLiteral("RESULT"), value}};
    };
    return {
        fact(47, r.ssid),
        fact(15, r.ipAddress),
        fact(70, r.hardwareAddress.isEmpty() ? QStringLiteral("unknown") : r.hardwareAddress),
        fact(71, r.transmitRate),
        fact(72, r.transmitPower),
        fact(45, r.rssi),
    };
}

bool reachable(const std::optional<quint32> &flags)
{
    // Needs flags present, the Reachable bit set and the ConnectionRequired bit clear; flags
    // carrying both bits count as not reachable.
    return flags && (*flags & ReachabilityReachable) && !(*flags & ReachabilityConnectionRequired);
}

// Checks run in a fixed order: not joined, then signal, then reachability. With no client, flags
// stay unset, so a strong signal still ends in Fail/NotReachable.
Verdict verdict(const Read &r, double threshold)
{
    if (!r.joined) return {ItemVerdict::None, Reason::NotJoined};
    if (double(r.rssi) < threshold) return {ItemVerdict::Fail, Reason::WeakSignal};
    if (!reachable(r.flags)) return {ItemVerdict::Fail, Reason::NotReachable};
    return {ItemVerdict::Pass, Reason::None};
}

}   // namespace WifiCheck
