#pragma once
// Wi-Fi and network reachability.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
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

struct WifiNetworkInfo {
    QString ssid;
    int rssi = 0;
    int channel = 0;
};

class Network {
public:
    virtual ~Network() = default;
    virtual bool wifiAvailable() const = 0;
    virtual bool wifiPoweredOn() const = 0;
    virtual QString currentSsid() const = 0;
    // The Wi-Fi interface's signal strength (RSSI, dBm), whether or not a network is joined.
    virtual int interfaceRssi() const = 0;
    virtual QList<WifiNetworkInfo> scan() const = 0;   // may be called off the main thread
    virtual bool reachable(const QString &host) const = 0;
    virtual QStringList interfaceAddresses() const = 0;
    // Link-layer address of the interface "en0" (empty when it has none).
    virtual QByteArray en0HardwareAddress() const = 0;

    // The Wi-Fi interface's own facts; every call below may be made off the main thread.
    // Its hardware address as text ("f0:18:98:aa:bb:cc"); empty when it gives none.
    virtual QString wifiHardwareAddress() const = 0;
    virtual double transmitRate() const = 0;   // Mbit/s
    virtual quint32 transmitPower() const = 0;   // mW
    // Every address of every interface (getifaddrs).
    virtual QList<InterfaceAddress> interfaceAddressList() const = 0;
    // The reachability flags of a host name; none when they cannot be read. Blocks.
    virtual std::optional<quint32> reachabilityFlags(const QString &host) const = 0;
};
