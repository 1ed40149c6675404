/*
 * Reads up to 4096 bytes of the stat file and folds the counters of its first line into user,
 * system and idle tick totals.
 */
#include "platform/host/ProcStatCpuTicks.h"
#include "platform/CpuTicks.h"
#include <QFile>
#include <QList>

std::optional<CpuLoadSample> ProcStatCpuTicks::parse(const QByteArray &procStat)
{
    const int end = procStat.indexOf('\n');
    const QByteArray line = end < 0 ? procStat : procStat.left(end);
    const QList<QByteArray> f = line.simplified().split(' ');
    // cpu user nice system idle [iowait irq softirq steal ...]
    if (f.size() < 5 || f[0] != "cpu") return std::nullopt;
    quint64 v[8] = {};
    // At most eight counters are read, and missing ones stay zero: "cpu 1 2 3 4" gives user 3,
    // system 3 and idle 4.
    const int n = int(std::min<qsizetype>(f.size() - 1, 8));
    for (int i = 0; i < n; ++i) {
        bool ok = false;
        v[i] = f[i + 1].toULongLong(&ok);
        if (!ok) return std::nullopt;
    }
    CpuLoadSample s;
    s.user = v[0] + v[1];
    // User includes nice; system adds irq, softirq and steal; idle adds iowait.
    s.system = v[2] + v[5] + v[6] + v[7];
    s.idle = v[3] + v[4];
    return s;
}

std::optional<CpuLoadSample> ProcStatCpuTicks::sample() const
{
    QFile f(m_path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    return parse(f.read(4096));
}
