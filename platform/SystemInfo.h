#pragma once
// Names and versions of the running system.
#include <QString>
#include <QtGlobal>

class SystemInfo {
public:
    virtual ~SystemInfo() = default;
    virtual QString computerName() const = 0;
    virtual QString userName() const = 0;
    virtual QString fullUserName() const = 0;
    virtual QString operatingSystemVersionString() const = 0;   // "Version 10.15.7 (Build 19H2)"
    virtual quint64 physicalMemory() const = 0;   // bytes
};
