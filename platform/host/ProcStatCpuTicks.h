#pragma once
// Processor ticks of a Linux host, from the first ("cpu") line of /proc/stat.
#include "platform/CpuTicks.h"
#include <QByteArray>
#include <QString>

class ProcStatCpuTicks : public CpuTicks {
public:
    explicit ProcStatCpuTicks(QString path = QStringLiteral("/proc/stat")) : m_path(std::move(path)) {}
    std::optional<CpuLoadSample> sample() const override;
    // The aggregate line of a /proc/stat text; nothing when it is not there or malformed.
    static std::optional<CpuLoadSample> parse(const QByteArray &procStat);

private:
    QString m_path;
};
