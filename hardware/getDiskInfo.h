#pragma once
// Disk facts gathered once at launch, and the S.M.A.R.T. status texts.
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <optional>
#include "platform/Platform.h"
#include "platform/Registry.h"

class getDiskInfo {
public:
    getDiskInfo();

    QList<QUrl> hardDriveMountPath;
    QList<QStringList> hardDriveCapacity;   // [available, total]
    QStringList hardDriveBsdName;
    QStringList hardDriveModel;
    QStringList hardDriveSerialNumber;
    QStringList hardDriveMediumType;
    QVariantList DiskUtilityCapacity;   // double GB, or int 0
    QVariantList ModelCapacity;   // int GB, or the backup text

    void getHardDriveInfoWithNameMatching(const QString &serviceName);

    // Rules, exposed for tests.
    static std::optional<QVariant> diskUtilityCapacity(const QString &output);
    static std::optional<int> nominalCapacity(const QString &model, const std::optional<QString> &backupString);
    static QString byteCountText(qint64 bytes);
    // Only names like disk0 or disk1s2 ever reach the disk utility.
    static bool isSafeBsdName(const QString &name);

private:
    std::optional<QString> backupString;
    static const QStringList StandardCapacityArray;
};

// Appends {bsdName: status} per disk to AppDelegate's DiskSMART.
class GetSMART {
public:
    void GetSMARTstatus();
    void GetNVMESMARTstatus();

    static QString GetBSDNameOfSMARTDevice(RegistryId device);
    static QString ataStatusText(quint8 statusByte);
    static QString nvmeStatusText(quint8 criticalWarning);
};
