#pragma once
// The one shared exam state of the run. Every page reaches it through
// AppDelegate::shared(); there is exactly one instance and nothing persists.
#include "core/base/PartnerId.h"
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QUrl>
#include <QMutex>
#include <memory>
#include <optional>

class getInfo;
class getDiskInfo;
class SMCSensors;
class SmcKeyDescriptions;

class AppDelegate : public QObject {
    Q_OBJECT
public:
    static AppDelegate &shared();

    // Exam and test list. allKeys/checkKeys are changed in place by their
    // writers; callers that index checkKeys must bounds-check (see rowStatus()).
    QStringList allKeys;
    QList<int> checkKeys;
    std::optional<QList<int>> TestOrderArray;   // unset until login
    QMap<QString, int> TestDictionary;   // item key -> exam item code
    std::optional<int> TestCount;
    QString ExamToken;   // null until login
    QVariantMap MacBookInfoDict;
    QVariantMap ExamConfigDict;
    QMap<QString, int> ExamResult;   // code text -> 1/0/-2/-1

    // Navigation.
    std::optional<int> SelectedRow;
    std::optional<int> TabNumber;
    std::optional<int> tabCount;
    int LockPanel = 0;
    bool initialed = false;

    // Device facts and hardware lists gathered at launch.
    std::shared_ptr<getInfo> deviceInfo;
    std::shared_ptr<getDiskInfo> diskInfo;
    QVariantList DiskSMART;   // [{bsdName: status}]
    QVariantList USBdeviceArray;
    QVariantList ThunderboltdeviceArray;
    std::optional<QVariantMap> BluetoothDict;
    std::optional<QStringList> bluetoothDeviceList;
    QVariantMap DisplayInfoDict;
    int KeyboardType = 0;
    std::optional<int> KeyboardProductID;
    QVariantMap FanDict;
    std::optional<int> FanCount;
    QVariantList TemperatureKeys, VoltageKeys, CurrentKeys;
    QList<int> TestTonesKey;
    QString testTonesParentDirectory;
    bool isInUSB = false;
    QUrl OfficialWebSiteURL;
    QString LastestVersion;

    std::shared_ptr<SMCSensors> smcSensors;
    std::shared_ptr<SmcKeyDescriptions> KeyDescriptions;

    // Trade-in state.
    QList<int> QuarrowCosmeticArray;
    QString QuarrowAccessToken, QuarrowRefreshToken;
    QVariantMap ExteriorResult;
    std::optional<double> RecoveryPrice, EvaluatedPrice;
    // As the recycling partner's reply gives them: a number or a text
    // (not valid until the store code was accepted).
    PartnerId orderID, userID;
    QString PhoneNum;

    // Bounds-checked helpers over the row tables.
    int rowOfKey(const QString &key) const { return allKeys.indexOf(key); }
    int rowStatus(int row) const { return (row >= 0 && row < checkKeys.size()) ? checkKeys[row] : -3; }
    bool setRowStatus(int row, int status)
    {
        if (row < 0 || row >= checkKeys.size()) return false;
        checkKeys[row] = status;
        return true;
    }

    // Setters that post their notification, as every writer must.
    void setSelectedRowAndPost(int row);
    void setTabNumberAndPost(int tab);

    // Back to the state before launch (tests only; a run has one exam).
    void resetForTesting();

private:
    AppDelegate() = default;
};
