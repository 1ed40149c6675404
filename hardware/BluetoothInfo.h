#pragma once
// Searches for nearby Bluetooth devices (a 14-second inquiry, started at
// creation) and keeps their names in AppDelegate::bluetoothDeviceList, posting
// "deviceInquiryStarted", "bluetoothArrayUpdated" per device, and at the end
// "bluetoothArrayUpdated" then "deviceInquiryComplete".
#include <QObject>
#include <QString>
#include <memory>

class BluetoothDeviceInquiry;

class BluetoothInfo : public QObject {
    Q_OBJECT
public:
    explicit BluetoothInfo(QObject *parent = nullptr);
    ~BluetoothInfo() override;

    // Stops the inquiry and drops it; nothing is posted.
    void stopInquirer();
    bool isInquiring() const;

    // Inquiry delegate operations.
    void deviceInquiryStarted();
    void deviceInquiryDeviceFound(const QString &name);
    void deviceInquiryComplete(quint32 error, bool aborted);

    // Diagnostic: the Wi-Fi address of en0 and the phone/tablet addresses next to it, on stderr.
    static void doMacTest();

    static constexpr int kInquiryLength = 14;

private:
    std::unique_ptr<BluetoothDeviceInquiry> inquirer;
};
