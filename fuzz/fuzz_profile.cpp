// The machine profile loader and every simulated service that reads a profile
// file. The input is a whole profile folder: pairs of a file name and its
// content, each ended by a NUL byte, so new sections are fed without a change
// here. The seeds are the shipped profiles (fuzz/make_profile_seeds.py).
#include "fuzz/FuzzSupport.h"
#include "platform/sim/MachineProfile.h"
#include "platform/sim/SimPlatform.h"
#include "platform/Authentication.h"
#include "platform/Bluetooth.h"
#include "platform/Camera.h"
#include "platform/CloudIdentity.h"
#include "platform/Commands.h"
#include "platform/Location.h"
#include "platform/Network.h"
#include "platform/PowerSource.h"
#include "platform/Registry.h"
#include "platform/Screens.h"
#include "platform/SmartReader.h"
#include "platform/Sysctl.h"
#include "platform/SystemInfo.h"
#include "platform/TouchBar.h"
#include "platform/UserDefaults.h"
#include "platform/Volumes.h"
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {
// A file that cannot be opened is skipped without notice, so the loader just sees a folder without
// it.
void write(const QString &path, const QByteArray &content)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(content);
}

// Every reader the simulated Mac has over its profile, asked what the
// application asks of it.
void readEverything()
{
    // Each name is read both as a string and as a number, so both parse paths run over the same
    // profile value.
    Sysctl &ctl = Platform::sysctl();
    for (const char *name : {"hw.memsize", "kern.boottime", "hw.model", "hw.ncpu", "hw.cpufrequency",
                             "machdep.cpu.brand_string", "kern.osrelease", "hw.optional.arm64"}) {
        ctl.string(QLatin1String(name));
        ctl.number(QLatin1String(name));
    }
    Registry &reg = Platform::registry();
    reg.snapshot();
    // Every entry returned for a default match is read through all of its property, display, child
    // and SMART readers.
    for (RegistryId id : reg.matching(RegistryMatch{})) {
        reg.properties(id);
        reg.displayInfo(id);
        reg.children(id);
        Platform::smart().readAtaSmartData(id);
        Platform::smart().readNvmeSmartLog(id);
    }
    // Each mounted volume's URL is turned into a local path for its disk description.
    for (const MountedVolume &v : Platform::volumes().mountedVolumes())
        Platform::volumes().diskDescription(v.url.toLocalFile());
    Platform::volumes().applicationBundlePath();
    Platform::screens().screens();
    Platform::system().operatingSystemVersionString();
    Platform::system().physicalMemory();
    Platform::system().computerName();
    Platform::network().wifiAvailable();
    Platform::network().currentSsid();
    Platform::network().scan();
    Platform::network().interfaceAddresses();
    Platform::location().coordinate();
    // error, port and controllers only receive results; none of them is checked afterwards.
    int error = 0;
    Platform::authentication().canEvaluateBiometrics(&error);
    Platform::camera().videoDevices();
    Platform::cloudIdentity().ubiquityIdentityToken();
    quint32 port = 0;
    Platform::powerSource().mainPort(&port);
    // firstService takes the port written by mainPort, so mainPort must run first.
    Platform::powerSource().properties(Platform::powerSource().firstService(port));
    QList<QVariantMap> controllers;
    Platform::bluetooth().controllerProperties(&controllers);
    Platform::touchBar().supported();
    Platform::userDefaults().preferredLanguages();
    Platform::userDefaults().localeIdentifier();
    // Every command is run with both argument lists, so each simulated command also gets arguments
    // meant for another one.
    for (const char *cmd : {"system_profiler", "diskutil", "smartctl", "ioreg"}) {
        Platform::commands().run(QLatin1String(cmd), {QStringLiteral("-json"), QStringLiteral("SPDisplaysDataType")});
        Platform::commands().run(QLatin1String(cmd), {QStringLiteral("info"), QStringLiteral("/dev/disk0")});
    }
}
}   // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    Fuzz::ensureApp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The temporary directory lives across inputs. The profile folder inside it is wiped and
    // recreated each run so that files from an earlier input never reach this load.
    static QTemporaryDir dir;
    // A name is 1 to 64 characters of letters, digits, '.', '_' or '-', and cannot start with a
    // dot. Slashes, hidden files and ".." on its own are therefore never written.
    static const QRegularExpression fileName(QStringLiteral("^[A-Za-z0-9_-][A-Za-z0-9._-]{0,63}$"));
    const QString folder = dir.path() + QStringLiteral("/p");
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    // Fields alternate name and content. A trailing field with no partner is ignored by the loop
    // bound.
    const QList<QByteArray> fields = Fuzz::bytes(data, size).split('\0');
    for (qsizetype i = 0; i + 1 < fields.size(); i += 2) {
        // Latin-1 maps each byte to one character. Any non-ASCII byte then fails the name pattern.
        const QString name = QString::fromLatin1(fields[i]);
        if (fileName.match(name).hasMatch()) write(folder + QLatin1Char('/') + name, fields[i + 1]);
    }
    QString error;
    // A refused profile must come with a message; a refusal ends the run before any reader is
    // used.
    if (!MachineProfile::load(folder, &error)) {
        if (error.isEmpty()) Fuzz::fail("a refused profile without a reason");
        return 0;
    }
    readEverything();
    // The fact lookup runs after every reader, over the profile that was loaded.
    MachineProfile::current().fact(QStringLiteral("modelID"));
    return 0;
}
