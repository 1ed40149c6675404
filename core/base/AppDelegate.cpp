/*
 * Holds the single shared exam state. The two setters write a field and then post its
 * notification. resetForTesting returns the exam, navigation, device and trade-in fields to their
 * launch values.
 */
#include "core/base/AppDelegate.h"
#include "core/base/ResultOutbox.h"
#include "core/base/NotificationCenter.h"

AppDelegate &AppDelegate::shared()
{
    // The instance is allocated on the heap and never deleted, so it outlives static destruction;
    // each caller gets the same object by reference.
    static AppDelegate *instance = new AppDelegate();   // lives until the process ends
    return *instance;
}

void AppDelegate::setSelectedRowAndPost(int row)
{
    // The value is written before the post, so observers that read SelectedRow in their handler
    // see the new row.
    SelectedRow = row;
    NotificationCenter::defaultCenter().post(QStringLiteral("SelectedRowUpdated"));
}

void AppDelegate::setTabNumberAndPost(int tab)
{
    TabNumber = tab;
    NotificationCenter::defaultCenter().post(QStringLiteral("tabUpdated"));
}

void AppDelegate::resetForTesting()
{
    allKeys.clear();
    checkKeys.clear();
    // Optional fields are reset to unset, not to zero, which matches their state before login;
    // tokens become null strings.
    TestOrderArray.reset();
    TestDictionary.clear();
    TestCount.reset();
    ExamToken = QString();
    MacBookInfoDict.clear();
    ExamConfigDict.clear();
    ExamResult.clear();
    ResultOutbox::shared().resetForTesting();   // results of an earlier test stay out of this one
    SelectedRow.reset();
    TabNumber.reset();
    tabCount.reset();
    LockPanel = 0;
    initialed = false;
    deviceInfo.reset();
    diskInfo.reset();
    DiskSMART.clear();
    USBdeviceArray.clear();
    ThunderboltdeviceArray.clear();
    BluetoothDict.reset();
    bluetoothDeviceList.reset();
    DisplayInfoDict.clear();
    KeyboardType = 0;
    KeyboardProductID.reset();
    FanDict.clear();
    FanCount.reset();
    TemperatureKeys.clear();
    VoltageKeys.clear();
    CurrentKeys.clear();
    TestTonesKey.clear();
    testTonesParentDirectory.clear();
    isInUSB = false;
    LastestVersion.clear();
    smcSensors.reset();
    KeyDescriptions.reset();
    QuarrowCosmeticArray.clear();
    QuarrowAccessToken = QString();
    QuarrowRefreshToken = QString();
    ExteriorResult.clear();
    RecoveryPrice.reset();
    EvaluatedPrice.reset();
    // The default PartnerId is the value that is not valid until the store code is accepted.
    orderID = PartnerId();
    userID = PartnerId();
    PhoneNum = QString();
}
