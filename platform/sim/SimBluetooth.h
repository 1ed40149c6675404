#pragma once
// The Bluetooth host controller and its device inquiry, emulated from the
// machine profile's bluetooth.json:
//   {"controllers": [{registry properties}], "matchingFails": false,
//    "powered": true, "en0Address": "a4:83:e7:..",
//    "inquiry": {"devices": [{"at": 2.5, "name": "...", "address": "..."}]},
//    "paired": [...]}   (the paired devices: platform/sim/SimPorts.h)
// Devices are found at their second after the start of an inquiry (on the
// profile clock); an inquiry ends after its length.
#include "platform/Bluetooth.h"
#include <QList>
#include <memory>

class SimBluetoothHost : public BluetoothHost {
public:
    SimBluetoothHost();
    ~SimBluetoothHost() override;

    bool controllerProperties(QList<QVariantMap> *out) const override;
    bool powerState() const override;
    void setPowerState(bool on) override;
    std::unique_ptr<BluetoothDeviceInquiry> newInquiry(QObject *parent = nullptr) override;

    // Test controls, dropped when the profile changes or on clearOverrides().
    void setMatchingFailsForTesting(bool fails);
    void setDevicesForTesting(const QList<QVariantMap> &devices);   // {"at", "name", "address"}
    void clearOverrides();

    // The devices an inquiry started now finds.
    QList<QVariantMap> inquiryDevices() const;

    struct State;

private:
    std::unique_ptr<State> m_state;
};

class SimBluetoothDeviceInquiry : public BluetoothDeviceInquiry {
    Q_OBJECT
public:
    explicit SimBluetoothDeviceInquiry(SimBluetoothHost &host, QObject *parent = nullptr);
    ~SimBluetoothDeviceInquiry() override;

    void setInquiryLength(int seconds) override { m_length = seconds; }
    int inquiryLength() const override { return m_length; }
    quint32 start() override;
    void stop() override;
    bool isRunning() const override { return m_running; }

private:
    void cancelEvents();
    SimBluetoothHost &m_host;
    int m_length = 10;
    bool m_running = false;
    QList<int> m_events;
};
