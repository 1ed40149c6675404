#pragma once
// The Bluetooth host controller and its device inquiry.
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <memory>

// One device inquiry. The signals come on the main thread.
class BluetoothDeviceInquiry : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void setInquiryLength(int seconds) = 0;
    virtual int inquiryLength() const = 0;
    // Starts the inquiry. A powered-off controller answers with a completion
    // carrying an error (also returned).
    virtual quint32 start() = 0;
    // Stops without a completion call.
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;

signals:
    void deviceInquiryStarted();
    // name is a null QString for a device that has no name.
    void deviceInquiryDeviceFound(const QString &name, const QString &address);
    void deviceInquiryComplete(quint32 error, bool aborted);
};

class BluetoothHost {
public:
    virtual ~BluetoothHost() = default;
    // Properties of every "IOBluetoothHCIController" service; false when the
    // matching call itself fails.
    virtual bool controllerProperties(QList<QVariantMap> *out) const = 0;
    virtual bool powerState() const = 0;
    virtual void setPowerState(bool on) = 0;
    virtual std::unique_ptr<BluetoothDeviceInquiry> newInquiry(QObject *parent = nullptr) = 0;
};
