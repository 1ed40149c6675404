#pragma once
// The Wi-Fi interface's own facts beside Network: its hardware address,
// transmit rate and power, every interface's addresses (getifaddrs) and the
// reachability flags of a host. Every call may be made off the main thread.
#include <QList>
#include <QString>
#include <optional>

// One address of a network interface, as the interface address list gives it.
struct InterfaceAddress {
    QString interface;   // "en0", "pdp_ip0", "lo0", ...
    bool up = false;   // IFF_UP
    int family = 4;   // 4 or 6
    QString address;   // numeric text form
};

// Reachability flags of a host.
enum ReachabilityFlag : quint32 {
    ReachabilityReachable = 0x2,
    ReachabilityConnectionRequired = 0x4,
};

class WifiClient {
public:
    virtual ~WifiClient() = default;
    // The interface's hardware address as text ("f0:18:98:aa:bb:cc"); empty when it gives none.
    virtual QString hardwareAddress() const = 0;
    // The BSD name of the interface that carries Wi-Fi ("en0", "en1" on some
    // desktops); empty when the system does not say.
    virtual QString interfaceName() const = 0;
    virtual double transmitRate() const = 0;   // Mbit/s
    virtual quint32 transmitPower() const = 0;   // mW
    virtual QList<InterfaceAddress> interfaceAddressList() const = 0;
    // The reachability flags of a host name; none when they cannot be read. Blocks.
    virtual std::optional<quint32> reachabilityFlags(const QString &host) const = 0;
};
