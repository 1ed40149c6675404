/*
 * Gathers disk facts: capacity texts per mounted volume, and BSD name, model, serial, medium and
 * two capacity estimates per drive under a set of controller classes. The constructor runs
 * getHardDriveInfoWithNameMatching once per class, with each run appending to the same lists, then
 * adds defaults where nothing was found. Capacities come from diskutil output and from model
 * strings. The GetSMART functions append one name-to-status map per device to
 * AppDelegate::shared().DiskSMART.
 */
#include "hardware/getDiskInfo.h"
#include "core/base/AppDelegate.h"
#include "core/base/Redaction.h"
#include "core/base/ZevLogSender.h"
#include "platform/Commands.h"
#include "platform/Registry.h"
#include "platform/SmartReader.h"
#include "platform/Sysctl.h"
#include "platform/Volumes.h"
#include <QLocale>
#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace {
void trace(const QString &text, unsigned level) { ZevLogSender::sharedInstance().addLog(text, level); }
}   // namespace

// Sizes in GB; a digit run in a model name must equal one of these exactly.
const QStringList getDiskInfo::StandardCapacityArray = {
    QStringLiteral("120"), QStringLiteral("128"),  QStringLiteral("240"),  QStringLiteral("250"),
    QStringLiteral("256"), QStringLiteral("480"),  QStringLiteral("500"),  QStringLiteral("512"),
    QStringLiteral("750"), QStringLiteral("1000"), QStringLiteral("1024"), QStringLiteral("2048")};

// Each call repeats the volume pass, but paths already seen are skipped, so each volume has one
// entry. The fillers apply only when no model or failure text was added, and they number one more
// than the volumes.
getDiskInfo::getDiskInfo()
{
    for (const char *name : {"AppleS1XController", "AppleS3XController", "AppleAHCIDiskDriver", "IONVMeController",
                             "AppleNVMeController", "AppleANS2Controller", "AppleANS3NVMeController"})
        getHardDriveInfoWithNameMatching(QLatin1String(name));
    const int fillers = int(hardDriveCapacity.size()) + 1;
    if (hardDriveModel.isEmpty())
        for (int i = 0; i < fillers; ++i) hardDriveModel << QStringLiteral("unknown model");
    if (hardDriveSerialNumber.isEmpty())
        for (int i = 0; i < fillers; ++i) hardDriveSerialNumber << QStringLiteral("unknown serial");
    if (ModelCapacity.isEmpty() && backupString) ModelCapacity << *backupString;
}

// 999,999 bytes gives 999.999 with u = 0, printed "1000 KB". 2,000,000,000,000 gives "2.00", which
// is trimmed to "2 TB". Zeros are trimmed only after a point, so "100 KB" keeps its own. Values
// below 1000, including negatives, are written in bytes. A qint64 never passes EB.
QString getDiskInfo::byteCountText(qint64 bytes)
{
    // File style: decimal units, as the system formatter writes them ("120.5 GB").
    if (bytes == 0) return QStringLiteral("Zero KB");
    if (bytes < 1000) return QStringLiteral("%1 bytes").arg(bytes);
    static const char *units[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
    double v = double(bytes);
    int u = -1;
    while (v >= 1000.0 && u < 5) {
        v /= 1000.0;
        ++u;
    }
    // The formatter shows KB whole, MB with one decimal, larger units with two at most.
    const int decimals = u == 0 ? 0 : (u == 1 ? 1 : 2);
    QString t = QString::number(v, 'f', decimals);
    if (t.contains(QLatin1Char('.'))) {
        while (t.endsWith(QLatin1Char('0'))) t.chop(1);
        if (t.endsWith(QLatin1Char('.'))) t.chop(1);
    }
    return t + QLatin1Char(' ') + QLatin1String(units[u]);
}

// Accepts "disk0" and "disk3s2". Rejects "disk3s2s1", "/dev/disk0" and an empty name.
bool getDiskInfo::isSafeBsdName(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^disk[0-9]+(s[0-9]+)?$"));
    return re.match(name).hasMatch();
}

// Reads the text between the first "B (" and the first " Bytes)": "Disk Size: 500.3 GB
// (500277790720 Bytes)" yields 500.27779072 decimal gigabytes. A missing marker gives nullopt; a
// non-positive or non-numeric value gives 0.
std::optional<QVariant> getDiskInfo::diskUtilityCapacity(const QString &output)
{
    if (!output.contains(QLatin1String("Size:")) || !output.contains(QLatin1String(" Bytes)"))) return std::nullopt;
    const qsizetype open = output.indexOf(QLatin1String("B ("));
    const qsizetype close = output.indexOf(QLatin1String(" Bytes)"));
    if (open < 0 || close < open + 3) return std::nullopt;   // markers out of order: no number between them
    const QString bytes = output.mid(open + 3, close - open - 3);
    trace(QStringLiteral("capacityStr sub: %1").arg(bytes), LogLevelInfo);
    const double v = bytes.trimmed().toDouble();
    if (v > 0) return QVariant(v / 1000.0 / 1000.0 / 1000.0);
    return QVariant(0);
}

std::optional<int> getDiskInfo::nominalCapacity(const QString &model, const std::optional<QString> &backup)
{
    struct Rule {
        std::initializer_list<const char *> parts;
        int gb;
    };
    static const Rule rules[] = {
        {{"SSDSC2BW240A4"}, 240},
        {{"HTS545050", "HTS547550", "SA2000M8500G"}, 500},
        {{"HTS545075", "HTS547575"}, 750},
        {{"WD10", "HTS541010"}, 1000},
    };
    for (const Rule &r : rules)
        for (const char *p : r.parts)
            if (model.contains(QLatin1String(p))) return r.gb;
    int i = 0;
    const int n = int(model.size());
    while (i < n) {
        while (i < n && !(model[i] >= QLatin1Char('1') && model[i] <= QLatin1Char('9'))) ++i;
        int j = i;
        while (j < n && model[j] >= QLatin1Char('0') && model[j] <= QLatin1Char('9')) ++j;
        if (j > i) {
            const QString run = model.mid(i, j - i);
            if (StandardCapacityArray.contains(run)) return run.toInt();
        }
        i = j;
    }
    // Reads the first word in the C locale: "500.11 GB" gives 500, and "1.02 TB" gives 1020. A
    // word that does not parse reads as 0, so the result is 0 rather than nullopt. GB is checked
    // before TB.
    if (backup) {
        const double lead = double(QLocale::c().toDouble(backup->section(QLatin1Char(' '), 0, 0)));
        // A size beyond int's range (or not finite) names no capacity; converting it would be undefined.
        auto gigabytes = [](double gb) -> std::optional<int> {
            const double r = std::round(gb);
            if (!std::isfinite(r) || r < 0 || r > double(std::numeric_limits<int>::max())) return std::nullopt;
            return int(r);
        };
        if (backup->contains(QLatin1String("GB"))) return gigabytes(lead);
        if (backup->contains(QLatin1String("TB"))) return gigabytes(lead * 1000);
    }
    return std::nullopt;
}

// Nothing is cleared. The four per-drive fields are appended together for each child that has a
// product name. A failed controller adds only a model entry, and the capacity lists grow only when
// a value is found.
void getDiskInfo::getHardDriveInfoWithNameMatching(const QString &serviceName)
{
    // Volume pass.
    std::optional<QString> available, total;
    // available and total live outside the loop, so a later volume with an unreadable size repeats
    // the previous text. backupString follows the last entry's total.
    for (const MountedVolume &v : Platform::volumes().mountedVolumes()) {
        if (v.hidden) continue;
        if (!hardDriveMountPath.contains(v.url)) {
            hardDriveMountPath << v.url;
            if (v.availableBytes) available = byteCountText(*v.availableBytes);
            if (v.totalBytes) total = byteCountText(*v.totalBytes);
            // A first volume that cannot be read has no text to repeat: it gets empty ones.
            hardDriveCapacity << QStringList{available.value_or(QString()), total.value_or(QString())};
        }
        if (!hardDriveCapacity.isEmpty() && hardDriveCapacity.last().size() > 1)
            backupString = hardDriveCapacity.last().at(1);
    }

    // Controller pass.
    Registry &reg = Platform::registry();
    for (RegistryId controller : reg.matching(RegistryMatch::byName(serviceName))) {
        bool ok = false;
        reg.properties(controller, &ok);
        if (!ok) {
            hardDriveModel << QStringLiteral("Get model failed");
            continue;
        }
        for (RegistryId child : reg.children(controller)) {
            const QString bsd = reg.searchProperty(child, QStringLiteral("BSD Name")).toString();
            const QVariantMap dc = reg.property(child, QStringLiteral("Device Characteristics")).toMap();
            const QString model = dc.value(QStringLiteral("Product Name")).toString().trimmed();
            // A child without a product name adds nothing to any list.
            if (!dc.contains(QStringLiteral("Product Name"))) continue;
            const QVariant serial = dc.value(QStringLiteral("Serial Number"));
            const QVariant medium = dc.value(QStringLiteral("Medium Type"));
            hardDriveBsdName << bsd;
            hardDriveModel << model;
            hardDriveSerialNumber << (serial.isValid() ? serial.toString().trimmed() : QStringLiteral("unknown"));
            hardDriveMediumType << (medium.isValid() ? medium.toString() : QStringLiteral("unknown"));

            // Disk-utility capacity. The name comes from the registry, so it is
            // checked and passed as one argument; no shell sees it.
            if (isSafeBsdName(bsd)) {
                // Systems before 10.11 (Darwin 15) call the line "Total Size".
                const auto release = Platform::sysctl().string(QStringLiteral("kern.osrelease"));
                // A release that is missing, does not parse, or has major 0 uses "Disk Size".
                const QString sizeLine = (release && release->section(QLatin1Char('.'), 0, 0).toInt() > 0
                                          && release->section(QLatin1Char('.'), 0, 0).toInt() < 15)
                                             ? QStringLiteral("Total Size")
                                             : QStringLiteral("Disk Size");
                const QStringList args{QStringLiteral("info"), QStringLiteral("/dev/") + bsd};
                trace(QStringLiteral("CapacityCommandStr: diskutil %1 | grep \"%2\"")
                          .arg(args.join(QLatin1Char(' ')), sizeLine),
                      LogLevelInfo);
                // Only lines containing sizeLine are kept, each ending in a newline. If none
                // match, the string is empty and diskUtilityCapacity gives nullopt.
                const CommandResult r = Platform::commands().run(QStringLiteral("diskutil"), args);
                QStringList lines;
                for (const QString &line : QString::fromUtf8(r.output).split(QLatin1Char('\n')))
                    if (line.contains(sizeLine)) lines << line;
                const QString out = lines.isEmpty() ? QString() : lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
                trace(QStringLiteral("capacityStr: %1").arg(out), LogLevelInfo);
                if (const auto cap = diskUtilityCapacity(out)) DiskUtilityCapacity << *cap;
            } else {
                trace(QStringLiteral("CapacityCommandStr skipped for BSD name %1").arg(bsd), LogLevelWarning);
            }
            if (const auto gb = nominalCapacity(model, backupString)) ModelCapacity << *gb;
        }
    }
}

// ---------------------------------------------------------------- S.M.A.R.T.

QString GetSMART::ataStatusText(quint8 statusByte)
{
    static const char *texts[] = {"No Error",
                                  "Test aborted by host",
                                  "Interrupted by reset",
                                  "Fatal error prevented test completion",
                                  "Error in unknown test module",
                                  "Electrical test failed",
                                  "Servo test failed",
                                  "Read test failed"};
    // The upper four bits choose the text: 0x25 gives "Interrupted by reset", 0xF0 gives "Test in
    // progress", and fields 8 to 14 give "<unknown>".
    const int field = statusByte >> 4;
    if (field < 8) return QLatin1String(texts[field]);
    if (field == 15) return QStringLiteral("Test in progress");
    return QStringLiteral("<unknown>");
}

QString GetSMART::nvmeStatusText(quint8 criticalWarning)
{
    // Only zero reads "No Error"; 4 gives "Error 0x04".
    const QString warning = QStringLiteral("0x%1").arg(criticalWarning, 2, 16, QLatin1Char('0'));
    return warning == QLatin1String("0x00") ? QStringLiteral("No Error") : QStringLiteral("Error %1").arg(warning);
}

QString GetSMART::GetBSDNameOfSMARTDevice(RegistryId device)
{
    Registry &reg = Platform::registry();
    const QList<RegistryId> kids = reg.children(device);
    if (!kids.isEmpty() && reg.conformsTo(kids.first(), QStringLiteral("IOBlockStorageDriver"))) {
        const QList<RegistryId> media = reg.children(kids.first());
        if (!media.isEmpty() && reg.conformsTo(media.first(), QStringLiteral("IOMedia"))) {
            const QVariant bsd = reg.property(media.first(), QStringLiteral("BSD Name"));
            if (bsd.typeId() == QMetaType::QString) return QString::fromUtf8(bsd.toString().toUtf8().left(127));
        }
    }
    return QStringLiteral("disk[??]");
}

void GetSMART::GetSMARTstatus()
{
    Registry &reg = Platform::registry();
    const auto match = RegistryMatch::byClass(QStringLiteral("IOBlockStorageDevice"))
                           .withProperty(QStringLiteral("SMART Capable"), true);
    // Skips a device whose data is unreadable or shorter than 364 bytes; the status byte is at
    // index 363. Devices with the same name each add an entry.
    for (RegistryId dev : reg.matching(match)) {
        const auto block = Platform::smart().readAtaSmartData(dev);
        if (!block || block->size() < 364) continue;
        const QString name = GetBSDNameOfSMARTDevice(dev);
        const QString text = ataStatusText(quint8(block->at(363)));
        // The name comes from the registry: one console line, whatever it holds.
        Redaction::consoleLog(QStringLiteral("%1: %2").arg(name, text));
        AppDelegate::shared().DiskSMART.append(QVariantMap{{name, text}});
    }
}

void GetSMART::GetNVMESMARTstatus()
{
    Registry &reg = Platform::registry();
    const auto match = RegistryMatch::byClass(QStringLiteral("IONVMeBlockStorageDevice"))
                           .withProperty(QStringLiteral("NVMe SMART Capable"), true);
    for (RegistryId dev : reg.matching(match)) {
        // Uses only the first byte of the log and skips empty or unreadable logs. Unlike the ATA
        // path, this path writes nothing to the console.
        const auto log = Platform::smart().readNvmeSmartLog(dev);
        if (!log || log->isEmpty()) continue;
        AppDelegate::shared().DiskSMART.append(
            QVariantMap{{GetBSDNameOfSMARTDevice(dev), nvmeStatusText(quint8(log->at(0)))}});
    }
}
