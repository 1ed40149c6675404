#pragma once
// The Bluetooth host controller and its device inquiry, emulated from the
// machine profile's bluetooth.json:
//   {"controllers": [{registry properties}], "matchingFails": false,
//    "powered": true, "en0Address": "a4:83:e7:..",
//    "inquiry": {"devices": [{"at": 2.5, "name": "...", "address": "..."}]}}
// Devices are found at their second after the start of an inquiry (on the
// profile clock); an inquiry ends after its length.
#include <QObject>
#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantMap>

namespace BluetoothHost {

// Properties of every "IOBluetoothHCIController" service; false when the
// matching call itself fails.
bool controllerProperties(QList<QVariantMap> *out);
bool powerState();
void setPowerState(bool on);
// Link-layer address of the interface "en0" (empty when it has none).
QByteArray en0HardwareAddress();

// Test hooks, dropped when the profile changes or on clearOverrides().
void setMatchingFailsForTesting(bool fails);
void setDevicesForTesting(const QList<QVariantMap> &devices);   // {"at", "name", "address"}
void clearOverrides();

} // namespace BluetoothHost

class BluetoothDeviceInquiry : public QObject {
    Q_OBJECT
public:
    explicit BluetoothDeviceInquiry(QObject *parent = nullptr);
    ~BluetoothDeviceInquiry() override;

    void setInquiryLength(int seconds) { m_length = seconds; }
    int inquiryLength() const { return m_length; }
    // Starts the inquiry; the signals follow on the main thread. A powered-off
    // controller answers with a completion carrying an error.
    quint32 start();
    // Stops without a completion call.
    void stop();
    bool isRunning() const { return m_running; }

signals:
    void deviceInquiryStarted();
    // name is a null QString for a device that has no name.
    void deviceInquiryDeviceFound(const QString &name, const QString &address);
    void deviceInquiryComplete(quint32 error, bool aborted);

private:
    void cancelEvents();
    int m_length = 10;
    bool m_running = false;
    QList<int> m_events;
};
