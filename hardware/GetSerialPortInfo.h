#pragma once
// USB, Thunderbolt and built-in keyboard probes over the registry. Results go
// to AppDelegate (USBdeviceArray, ThunderboltdeviceArray, KeyboardType,
// KeyboardProductID) and are announced with "USBdeviceUpdated" and
// "ThunderboltDeviceUpdated". Main thread only.
#include <QObject>
#include <QString>
#include <QVariantMap>
#include "platform/Platform.h"
#include "platform/Registry.h"

class InterfaceModel {
public:
    QString interfaceName;
    QString interfaceType;
    QString macAddress;
    QString ioLocation;
    bool connectedStatus = false;
};

class GetSerialPortInfo : public QObject {
public:
    explicit GetSerialPortInfo(QObject *parent = nullptr);

    void monitorThunderboltConnection();
    static void ThunderboltDetectionCtoObjectC();
    // Registers a first-match notification and records the devices already there.
    void detectUSBwithMatchingDict(const RegistryMatch &match);
    static void USBdetectionCtoObjectC(const QList<RegistryId> &entries);
    static void getHSSPIControllerKeyboard();
    // 0, 1 or 2; sets KeyboardProductID for the maker's keyboards.
    static unsigned KeyboardTypeFromProductID(quint32 vendorID, quint32 productID);

    static QVariantMap usbRecord(RegistryId entry);

private:
    static void USBDeviceMatched(const QList<RegistryId> &entries);
    int m_thunderboltToken = 0;
};
