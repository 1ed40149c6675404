#include "tests/ports/WifiCheck.h"
#include "platform/Network.h"
#include <algorithm>

namespace WifiCheck {

Read read(const Network &network, const WifiClient *client, const QString &host, double threshold, quint64 generation)
{
    Read r;
    r.generation = generation;
    r.connectedSsid = network.currentSsid();
    for (const WifiNetworkInfo &n : network.scan())
        r.networks << (n.ssid.isEmpty() ? QStringLiteral("unknown ssid") : n.ssid);
    r.ssid = network.currentSsid();
    r.joined = !r.ssid.isEmpty();
    if (!r.joined) return r;
    r.rssi = network.interfaceRssi();
    if (!client) {   // a machine without the interface's facts: addresses unknown, host not reachable
        r.ipAddress = QStringLiteral("0.0.0.0");
        return r;
    }
    r.hardwareAddress = client->hardwareAddress();
    r.transmitRate = client->transmitRate();
    r.transmitPower = client->transmitPower();
    r.ipAddress = chooseAddress(client->interfaceAddressList(), true);
    if (double(r.rssi) >= threshold) {
        r.reachabilityAsked = true;
        r.flags = client->reachabilityFlags(host);
    }
    return r;
}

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

QString chooseAddress(const QList<InterfaceAddress> &list, bool preferIPv4)
{
    const QMap<QString, QString> all = addresses(list);
    const QString first = preferIPv4 ? QStringLiteral("ipv4") : QStringLiteral("ipv6");
    const QString second = preferIPv4 ? QStringLiteral("ipv6") : QStringLiteral("ipv4");
    QStringList interfaces{QStringLiteral("en0"), QStringLiteral("pdp_ip0")};
    QStringList others;
    for (const QString &key : all.keys()) {
        const QString name = key.section(QLatin1Char('/'), 0, 0);
        if (!interfaces.contains(name) && !others.contains(name) && !name.startsWith(QLatin1String("lo")))
            others << name;
    }
    std::sort(others.begin(), others.end());
    interfaces += others;
    for (const QString &i : interfaces)
        for (const QString &f : {first, second}) {
            const auto it = all.constFind(i + QLatin1Char('/') + f);
            if (it != all.constEnd()) return *it;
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
    return flags && (*flags & ReachabilityReachable) && !(*flags & ReachabilityConnectionRequired);
}

Verdict verdict(const Read &r, double threshold)
{
    if (!r.joined) return {ItemVerdict::None, Reason::NotJoined};
    if (double(r.rssi) < threshold) return {ItemVerdict::Fail, Reason::WeakSignal};
    if (!reachable(r.flags)) return {ItemVerdict::Fail, Reason::NotReachable};
    return {ItemVerdict::Pass, Reason::None};
}

}   // namespace WifiCheck
