/*
 * Runs a Bluetooth device inquiry that starts as soon as the object is built. Found device names
 * are collected in the shared AppDelegate list, and NotificationCenter posts go out as the inquiry
 * starts, finds devices and completes. The constructor clears the list, connects the inquirer's
 * signals to the handlers, starts the inquiry, then logs the MAC diagnostics. stopInquirer ends
 * the inquiry early and posts nothing.
 */
#include "hardware/BluetoothInfo.h"
#include "platform/Platform.h"
#include "platform/Bluetooth.h"
#include "platform/Network.h"
#include "core/base/AppDelegate.h"
#include "core/base/Redaction.h"
#include "core/base/NotificationCenter.h"

BluetoothInfo::BluetoothInfo(QObject *parent) : QObject(parent)
{
    // The list is set to an empty list, not left unset, so names from an earlier inquiry are gone
    // before new ones arrive.
    AppDelegate::shared().bluetoothDeviceList = QStringList();
    inquirer = Platform::bluetooth().newInquiry();
    connect(inquirer.get(), &BluetoothDeviceInquiry::deviceInquiryStarted, this, &BluetoothInfo::deviceInquiryStarted);
    // Only the device name is kept; the second signal argument is dropped.
    connect(inquirer.get(), &BluetoothDeviceInquiry::deviceInquiryDeviceFound, this,
            [this](const QString &name, const QString &) { deviceInquiryDeviceFound(name); });
    connect(inquirer.get(), &BluetoothDeviceInquiry::deviceInquiryComplete, this,
            &BluetoothInfo::deviceInquiryComplete);
    inquirer->setInquiryLength(kInquiryLength);
    inquirer->start();
    doMacTest();
}

BluetoothInfo::~BluetoothInfo() = default;

void BluetoothInfo::stopInquirer()
{
    // After a first call the inquirer is null, so later calls return here.
    if (!inquirer) return;
    inquirer->stop();
    inquirer.reset();
}

bool BluetoothInfo::isInquiring() const { return inquirer && inquirer->isRunning(); }

void BluetoothInfo::deviceInquiryStarted()
{
    NotificationCenter::defaultCenter().post(QStringLiteral("deviceInquiryStarted"));
}

void BluetoothInfo::deviceInquiryDeviceFound(const QString &name)
{
    if (name.isNull()) return;   // the list holds names only
    AppDelegate &app = AppDelegate::shared();
    // The list is optional; it is created on first use if something unset it after construction.
    if (!app.bluetoothDeviceList) app.bluetoothDeviceList = QStringList();
    app.bluetoothDeviceList->append(name);
    NotificationCenter::defaultCenter().post(QStringLiteral("bluetoothArrayUpdated"));
}

// The error code and the aborted flag are ignored, so a failed or aborted inquiry posts the same
// two notices as a finished one.
void BluetoothInfo::deviceInquiryComplete(quint32, bool)
{
    NotificationCenter::defaultCenter().post(QStringLiteral("bluetoothArrayUpdated"));
    NotificationCenter::defaultCenter().post(QStringLiteral("deviceInquiryComplete"));
}

void BluetoothInfo::doMacTest()
{
    const QByteArray a = Platform::network().en0HardwareAddress();
    if (a.isEmpty()) return;
    if (a.size() != 6) {
        Redaction::consoleLog(QStringLiteral("ERROR - len is not 6"));
        return;
    }
    // Casting through quint8 keeps bytes of 0x80 and above from sign-extending before they are
    // printed as two hex digits.
    const auto b = [&a](int i) { return unsigned(quint8(a[i])); };
    Redaction::consoleLog(QString::asprintf(">>>             WIFI MAC ADDRESS: %02x:%02x:%02x:%02x:%02x:%02x", b(0),
                                            b(1), b(2), b(3), b(4), b(5)));
    // The phone line repeats the Wi-Fi address with its last byte one lower, and the tablet line
    // with it one higher: a last byte of 0x10 prints 0f and 11.
    Redaction::consoleLog(QString::asprintf(">>> IPHONE BLUETOOTH MAC ADDRESS: %02x:%02x:%02x:%02x:%02x:%02x", b(0),
                                            b(1), b(2), b(3), b(4), int(b(5)) - 1));
    Redaction::consoleLog(QString::asprintf(">>>   IPAD BLUETOOTH MAC ADDRESS: %02x:%02x:%02x:%02x:%02x:%02x", b(0),
                                            b(1), b(2), b(3), b(4), b(5) + 1));
}
