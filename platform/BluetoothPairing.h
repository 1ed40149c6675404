#pragma once
// The devices paired with this machine's Bluetooth controller.
#include <QList>
#include <QString>

struct PairedBluetoothDevice {
    QString name;   // null when the device has none
    QString address;
    bool connected = false;
};

class BluetoothPairing {
public:
    virtual ~BluetoothPairing() = default;
    // The paired devices now, connected or not.
    virtual QList<PairedBluetoothDevice> pairedDevices() const = 0;
};
