#pragma once
// S.M.A.R.T. data of the internal drives, through their user clients.
#include <QByteArray>
#include <optional>
#include "platform/Registry.h"

class SmartReader {
public:
    virtual ~SmartReader() = default;
    // The 512-byte ATA S.M.A.R.T. data block of an IOBlockStorageDevice, or
    // nothing when the plug-in, the interface or the read fails.
    virtual std::optional<QByteArray> readAtaSmartData(RegistryId device) const = 0;
    // The 512-byte NVMe S.M.A.R.T. / health log of an IONVMeBlockStorageDevice.
    virtual std::optional<QByteArray> readNvmeSmartLog(RegistryId device) const = 0;
};
