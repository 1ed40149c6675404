#pragma once
// Wi-Fi and network reachability.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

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
};
