#pragma once
// The simulated Mac's services of the port and connectivity items, each from
// its profile section on the profile clock (formats in docs/profiles.md):
// the Wi-Fi interface's own facts (wifi.json), the location authorization and
// reverse geocoder (location.json) and the paired Bluetooth devices
// (bluetooth.json "paired").
#include "platform/BluetoothPairing.h"
#include "platform/LocationManager.h"
#include "platform/WifiClient.h"

class SimWifiClient : public WifiClient {
public:
    QString hardwareAddress() const override;
    // "interface" (default "en0").
    QString interfaceName() const override;
    double transmitRate() const override;
    quint32 transmitPower() const override;
    // "addresses": [{"interface", "family", "address", "up"}]; a plain text is an address of en0.
    QList<InterfaceAddress> interfaceAddressList() const override;
    // "reachability": the flags, or null when they cannot be read; without it,
    // reachable while a network is joined unless "reachable" is false.
    std::optional<quint32> reachabilityFlags(const QString &host) const override;
};

class SimLocationManager : public LocationManager {
public:
    int authorizationStatus() const override;
    // "placemarks": the entry nearest the coordinate (within 0.05 degrees)
    // answers after "geocodeDelay" seconds; none: an error.
    void reverseGeocode(const QPointF &coordinate, QObject *context,
                        std::function<void(const QList<Placemark> &, const QString &)> answer) override;
};

class SimBluetoothPairing : public BluetoothPairing {
public:
    // "paired": [{"name", "address", "connectedFrom", "connectedUntil"}]: connected in that window.
    QList<PairedBluetoothDevice> pairedDevices() const override;
};
