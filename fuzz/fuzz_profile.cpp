// The machine profile loader: profile.json, a section and the captured sysctl
// text from the input, then the simulated Mac's sysctl reading them.
#include "fuzz/FuzzSupport.h"
#include "platform/sim/MachineProfile.h"
#include "platform/sim/SimPlatform.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {
void write(const QString &path, const QByteArray &content)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(content);
}
}   // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    Fuzz::ensureApp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    const QList<QByteArray> p = Fuzz::parts(Fuzz::bytes(data, size), 3);
    const QString folder = dir.path() + QStringLiteral("/p");
    QDir().mkpath(folder);
    write(folder + QStringLiteral("/profile.json"), p[0]);
    write(folder + QStringLiteral("/sysctl.json"), p[1]);
    write(folder + QStringLiteral("/sysctl.txt"), p[2]);
    QString error;
    if (!MachineProfile::load(folder, &error)) {
        if (error.isEmpty()) Fuzz::fail("a refused profile without a reason");
        return 0;
    }
    Sysctl &ctl = Platform::sysctl();
    for (const char *name : {"hw.memsize", "kern.boottime", "hw.model", "hw.ncpu", "hw.cpufrequency"}) {
        ctl.string(QLatin1String(name));
        ctl.number(QLatin1String(name));
    }
    MachineProfile::current().fact(QStringLiteral("modelID"));
    return 0;
}
