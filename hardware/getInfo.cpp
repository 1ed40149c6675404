/*
 * Collects the machine's hardware and system facts when an object is constructed.
 * setupSystemInformation reads the registry, sysctl and system info, decodes the serial number,
 * and may start a web lookup of the model name. displayGraphicsInfo and getUsageAndVram then read
 * GPU names and VRAM. Four late facts live in a Shared block behind one mutex, held by shared_ptr
 * so background callbacks can still write them. Shared::running counts pending work, and
 * waitForBackgroundWork polls it until it reaches zero. Every background completion is tied to
 * m_owner as its context object.
 */
#include "hardware/getInfo.h"
#include "hardware/ModelDict.h"
#include "core/base/AsyncTask.h"
#include "core/base/NetworkAccess.h"
#include "core/base/Settings.h"
#include "core/base/Tls.h"
#include "core/base/ZevLogSender.h"
#include "platform/Platform.h"
#include "platform/Commands.h"
#include "platform/Registry.h"
#include "platform/Screens.h"
#include "platform/Sysctl.h"
#include "platform/SystemInfo.h"
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QStringDecoder>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <cmath>
#include <mutex>

namespace {
// Sends one line to the process-wide log sender at the given level; every trace in this file goes
// through here.
void trace(const QString &text, unsigned level) { ZevLogSender::sharedInstance().addLog(text, level); }

// The lookup has no deadline of its own on the platform; a stalled server
// must not keep a thread forever.
constexpr int kLookupTimeoutMs = 60000;
}   // namespace

// State reached by both the constructor's thread and background completions; every field below the
// mutex is read or written only while it is held.
struct getInfo::Shared {
    mutable std::mutex mutex;
    // Number of background tasks started with begin() and not yet ended; waitForBackgroundWork
    // returns true only when this is zero.
    int running = 0;

    QString ModelNameFromWeb;
    int ProduceYear = 0;
    QVariant ModelNameFromDict = QString();
    QString graphicCardModelName;

    // Inputs of the lookup thread, fixed before it starts.
    QString serial, modelName, modelId, processorName, processorSpeed;
    // Held by shared_ptr so modelNameLookupEnded can re-query the dictionary after
    // setupSystemInformation's local handle is gone.
    std::shared_ptr<const ModelDict> modelDict;

    // Must be called before the task is launched, so a waiter never sees zero while work is still
    // pending.
    void begin()
    {
        std::lock_guard l(mutex);
        ++running;
    }
    void end()
    {
        std::lock_guard l(mutex);
        --running;
    }
};

getInfo::getInfo() : getInfo(Options{}) {}

// The order matters: setupSystemInformation fills the model ID and processor name that
// displayGraphicsInfo tests, and displayGraphicsInfo sets the GPU name that decides whether
// getUsageAndVram runs.
getInfo::getInfo(const Options &options)
    : m_options(options),
      m_shared(std::make_shared<Shared>()),
      m_owner(std::make_unique<QObject>())
{
    m_sysProcessorCount = 0;
    m_totalStorageSize = 0;
    m_ResolutionWidth = m_ResolutionHeight = 0;
    m_PPI = 0;
    m_sysSerialNumber = QStringLiteral("");
    setupSystemInformation();
    displayGraphicsInfo();
    const QString gpu = graphicCardModelName();
    // Accelerator VRAM is read only when the GPU name has neither "AMD" nor "Apple"; for AMD,
    // displayGraphicsInfo has already taken VRAM from the PCI device.
    if (!gpu.contains(QLatin1String("AMD")) && !gpu.contains(QLatin1String("Apple"))) getUsageAndVram();
}

getInfo::~getInfo() = default;

// ---------------------------------------------------------------- guarded facts

QString getInfo::ModelNameFromWeb() const
{
    std::lock_guard l(m_shared->mutex);
    return m_shared->ModelNameFromWeb;
}
void getInfo::setModelNameFromWeb(const QString &v)
{
    std::lock_guard l(m_shared->mutex);
    m_shared->ModelNameFromWeb = v;
}
int getInfo::ProduceYear() const
{
    std::lock_guard l(m_shared->mutex);
    return m_shared->ProduceYear;
}
void getInfo::setProduceYear(int v)
{
    std::lock_guard l(m_shared->mutex);
    m_shared->ProduceYear = v;
}
QVariant getInfo::ModelNameFromDict() const
{
    std::lock_guard l(m_shared->mutex);
    return m_shared->ModelNameFromDict;
}
void getInfo::setModelNameFromDict(const QVariant &v)
{
    std::lock_guard l(m_shared->mutex);
    m_shared->ModelNameFromDict = v;
}
QString getInfo::graphicCardModelName() const
{
    std::lock_guard l(m_shared->mutex);
    return m_shared->graphicCardModelName;
}
void getInfo::setGraphicCardModelName(const QString &v)
{
    std::lock_guard l(m_shared->mutex);
    m_shared->graphicCardModelName = v;
}

// Returns false if the deadline passes while tasks are still counted; the count is checked before
// the deadline, so a zero timeout still reports work that has already ended.
bool getInfo::waitForBackgroundWork(int timeoutMs) const
{
    // The work ends on the main thread, so this one must keep handling events.
    QDeadlineTimer deadline(timeoutMs);
    while (true) {
        {
            std::lock_guard l(m_shared->mutex);
            if (m_shared->running == 0) return true;
        }
        if (deadline.hasExpired()) return false;
        // A short nested event loop runs for 5 ms per pass, so queued completions on this thread
        // can run and decrement the count.
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

// ---------------------------------------------------------------- rules

QString getInfo::modelNameFromID(const QString &id)
{
    // Prefixes are matched in order, so "iMacPro1,1" maps to "iMac"; an ID matching no prefix is
    // returned unchanged.
    if (id.startsWith(QLatin1String("iMac"))) return QStringLiteral("iMac");
    if (id.startsWith(QLatin1String("Macmini"))) return QStringLiteral("Mac mini");
    if (id.startsWith(QLatin1String("MacBookAir"))) return QStringLiteral("MacBook Air");
    if (id.startsWith(QLatin1String("MacBookPro"))) return QStringLiteral("MacBook Pro");
    if (id.startsWith(QLatin1String("MacPro"))) return QStringLiteral("Mac Pro");
    return id;
}

QString getInfo::osVersionFrom(const std::optional<QString> &release, const std::optional<QString> &build)
{
    static const QRegularExpression punct(QStringLiteral("[\\p{P}]"));
    // Splits on any punctuation, so a release "20.1.0" gives parts "20", "1", "0"; a missing
    // release becomes "unknown", which yields one part and the result "unknown".
    const QStringList parts = release.value_or(QStringLiteral("unknown")).split(punct);
    if (parts.size() < 2) return QStringLiteral("unknown");
    // The first part's integer value less 4 becomes the middle number: for "20.1.0" with build
    // "20B29" the text is "10.16.1 (20B29)", assuming the leading value of "20" is 20.
    return QStringLiteral("10.%1.%2 (%3)")
        .arg(leadingIntegerValue(parts[0]) - 4)
        .arg(parts[1], build.value_or(QStringLiteral("unknown")));
}

QStringList getInfo::moduleColumns(const QVariant &property)
{
    QString text;
    // Byte arrays must be valid UTF-8; on a decoding error the whole property counts as empty, and
    // types other than bytes or text also give an empty list.
    if (property.typeId() == QMetaType::QByteArray) {
        const QByteArray bytes = property.toByteArray();
        auto decoder = QStringDecoder(QStringDecoder::Utf8);
        text = decoder(bytes);
        if (decoder.hasError()) text.clear();
    } else if (property.typeId() == QMetaType::QString) {
        text = property.toString();
    }
    // Registry values hold one NUL-terminated entry per slot: bytes "1600 MHz\0\01600 MHz\0" split
    // into four parts, and removing the blank ones leaves two columns.
    QStringList parts = text.split(QChar(0));
    // Walks backwards so removeAt does not shift indices still to be visited.
    for (int i = int(parts.size()) - 1; i >= 0; --i)
        if (parts[i].trimmed().isEmpty()) parts.removeAt(i);
    return parts;
}

QString getInfo::processorSpeedText(std::optional<qint64> hertz)
{
    // A missing frequency becomes -1 Hz, giving -1e-9 GHz; 2400000000 Hz gives 2.4.
    const float f = float(hertz.value_or(-1)) / 1e9f;
    // The shortest text that reads back as the same single-precision number.
    for (int precision = 1; precision <= 9; ++precision) {
        // For 2.4f, precision 1 gives "2", which reads back as 2 and fails, so precision 2 returns
        // "2.4".
        const QString t = QString::number(double(f), 'g', precision);
        if (t.toFloat() == f) return t;
    }
    return QString::number(double(f), 'g', 9);
}

std::optional<QString> getInfo::modelNameFromReply(const QString &reply, bool *logUnknown)
{
    if (logUnknown) *logUnknown = false;
    // Replies under 11 characters give nothing without flagging an unknown response, so an empty
    // reply from a failed lookup is not logged.
    if (reply.size() < 11) return std::nullopt;
    const QString open = QStringLiteral("<configCode>"), close = QStringLiteral("</configCode>");
    const qsizetype a = reply.indexOf(open);
    const qsizetype b = reply.indexOf(close);
    // Uses the first opening and first closing tag; a closing tag placed before the opening one
    // falls through to the unknown case.
    if (a >= 0 && b >= 0 && a + open.size() <= b) return reply.mid(a + open.size(), b - a - open.size());
    if (logUnknown) *logUnknown = true;
    return std::nullopt;
}

QString getInfo::lookupSuffix(const QString &serial)
{
    // Serials shorter than 8 characters, and null ones, give the literal "(null)"; an exactly
    // 8-character serial gives an empty suffix.
    if (serial.isNull() || serial.size() < 8) return QStringLiteral("(null)");
    return serial.mid(8);
}

std::optional<QString> getInfo::gpuNameFromReport(const QByteArray &chunk)
{
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(chunk, &pe);
    // A parse error or a top-level array or scalar yields nothing; a valid object without the
    // display key yields "(null) (null) Cores".
    if (pe.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    const QJsonArray list = doc.object().value(QLatin1String("SPDisplaysDataType")).toArray();
    const QJsonObject first = list.isEmpty() ? QJsonObject() : list.first().toObject();
    // Strings pass through, numbers are formatted, and a missing or other-typed key gives
    // "(null)"; for example, model "Apple M1" with cores "8" gives "Apple M1 8 Cores".
    const auto text = [&first](const char *key) {
        const QJsonValue v = first.value(QLatin1String(key));
        if (v.isString()) return v.toString();
        if (v.isDouble()) return QString::number(v.toDouble());
        return QStringLiteral("(null)");
    };
    return QStringLiteral("%1 %2 Cores").arg(text("sppci_model"), text("sppci_cores"));
}

// ---------------------------------------------------------------- set-up

void getInfo::setupSystemInformation()
{
    Registry &reg = Platform::registry();
    Sysctl &ctl = Platform::sysctl();
    SystemInfo &sys = Platform::system();

    // 1-2: memory entry and the module columns.
    const RegistryId memory = reg.fromPath(QStringLiteral("IODeviceTree:/memory"));
    bool memOk = false;
    // The dictionary is kept only if the registry read succeeds, but the column lists are always
    // computed, and an empty map gives empty lists.
    const QVariantMap memProps = memory ? reg.properties(memory, &memOk) : QVariantMap();
    if (memory && memOk) m_MemoryDict = memProps;
    m_dimmSpeedsColumns = moduleColumns(memProps.value(QStringLiteral("dimm-speeds")));
    m_dimmManufacturerColumns = moduleColumns(memProps.value(QStringLiteral("dimm-manufacturer")));
    m_dimmPartNumberColumns = moduleColumns(memProps.value(QStringLiteral("dimm-part-number")));
    m_dimmTypesColumns = moduleColumns(memProps.value(QStringLiteral("dimm-types")));
    m_dimmSlotNamesColumns = moduleColumns(memProps.value(QStringLiteral("slot-names")));

    // 3: sizes, -1 when the name does not exist.
    const auto num = [&ctl](const char *name) -> qint64 { return ctl.number(QLatin1String(name)).value_or(-1); };
    const auto str = [&ctl](const char *name) {
        return ctl.string(QLatin1String(name)).value_or(QStringLiteral("unknown"));
    };
    // Each size is -1 when sysctl has no such name, so a present value can never be confused with
    // a missing one.
    m_PageSize = num("hw.pagesize");
    m_L1dCacheSize = num("hw.l1dcachesize");
    m_L1iCacheSize = num("hw.l1icachesize");
    m_L2CacheSize = num("hw.l2cachesize");
    m_L3CacheSize = num("hw.l3cachesize");
    m_TbFrequency = num("hw.tbfrequency");

    // 4-6
    m_sysName = sys.computerName();
    m_sysUserName = sys.userName();
    m_sysFullUserName = sys.fullUserName();
    m_sysOSName = sys.operatingSystemVersionString();
    trace(QStringLiteral("System Version: %1").arg(m_sysOSName), LogLevelInfo);
    m_sysOSVersion =
        osVersionFrom(ctl.string(QStringLiteral("kern.osrelease")), ctl.string(QStringLiteral("kern.osversion")));
    const quint64 memBytes = sys.physicalMemory();
    // Shifting by 30 gives whole GiB, rounded down: 17179869184 bytes becomes "16".
    m_sysPhysicalMemory = QString::number(memBytes >> 30);

    // 7: platform expert.
    const QList<RegistryId> experts = reg.matching(RegistryMatch::byClass(QStringLiteral("IOPlatformExpertDevice")));
    // The first matching platform-expert entry is used; 0 means none, and then every expertText
    // read is empty.
    const RegistryId expert = experts.isEmpty() ? 0 : experts.first();
    const auto expertText = [&](const char *key) {
        const QVariant v = expert ? reg.property(expert, QLatin1String(key)) : QVariant();
        return v.typeId() == QMetaType::QString ? v.toString() : QStringLiteral("");
    };
    m_sysSerialNumber = expertText("IOPlatformSerialNumber");
    m_sysUUID = expertText("IOPlatformUUID");

    // 8-12
    m_sysModelID = str("hw.model");
    trace(QStringLiteral("ModelID: %1").arg(m_sysModelID), LogLevelInfo);
    m_sysModelName = modelNameFromID(m_sysModelID);
    m_sysProcessorName = str("machdep.cpu.brand_string");
    // On Apple processors the GPU shares main memory, so the total memory in MiB (memBytes >> 20)
    // stands in as graphics memory.
    if (m_sysProcessorName.contains(QLatin1String("Apple"))) m_graphicCardMemory = double(memBytes >> 20);
    m_sysProcessorSpeed = processorSpeedText(ctl.number(QStringLiteral("hw.cpufrequency")));
    m_sysProcessorCount = num("hw.physicalcpu");

    // 13
    setModelNameFromWeb(m_sysModelName);

    // 14: second read, absent when the service or property is missing.
    if (m_sysSerialNumber.isEmpty()) {
        // The first read turned a missing or non-text serial into an empty string; this read
        // yields a null QString instead, which passes nullopt to decodeSerialNumber below.
        const QVariant v = expert ? reg.property(expert, QStringLiteral("IOPlatformSerialNumber")) : QVariant();
        m_sysSerialNumber = v.typeId() == QMetaType::QString ? v.toString() : QString();
    }

    // 15-16
    auto dict = std::make_shared<const ModelDict>();
    // The production facts depend on the serial number being final; the year goes through its
    // locked setter because the lookup thread may later correct it.
    const ProductionFacts pf = decodeSerialNumber(
        m_sysSerialNumber.isNull() ? std::nullopt : std::optional<QString>(m_sysSerialNumber), *dict);
    setProduceYear(pf.ProduceYear);
    m_ProduceHalfYear = pf.ProduceHalfYear;
    m_ProduceWeek = pf.ProduceWeek;
    m_ProduceLocation = pf.ProduceLocation;

    {
        // These inputs are fixed before the lookup starts, so modelNameLookupEnded reads a
        // complete snapshot.
        std::lock_guard l(m_shared->mutex);
        m_shared->serial = m_sysSerialNumber;
        m_shared->modelName = m_sysModelName;
        m_shared->modelId = m_sysModelID;
        m_shared->processorName = m_sysProcessorName;
        m_shared->processorSpeed = m_sysProcessorSpeed;
        m_shared->modelDict = dict;
    }

    // 17-19
    if (m_options.lookupModelName) startModelNameLookup();
    // Runs after the lookup starts, so the 12-inch test may see either the web name or the
    // fallback set just above it.
    getDisplayInfo();
    QVariant name;
    {
        // Under the lock: the lookup thread may correct the year at the same moment.
        std::lock_guard l(m_shared->mutex);
        // The year is read and the dictionary result stored under one lock, so a correction from
        // modelNameLookupEnded cannot fall between them.
        name = dict->checkForModelName(m_sysModelID, m_shared->ProduceYear, m_sysProcessorName, m_sysProcessorSpeed);
        m_shared->ModelNameFromDict = name;
    }
    trace(QStringLiteral("_ModelNameFromDict: %1")
              .arg(name.typeId() == QMetaType::QStringList ? name.toStringList().join(QStringLiteral(", "))
                                                           : name.toString()),
          LogLevelInfo);
}

void getInfo::getDisplayInfo()
{
    const QList<ScreenInfo> screens = Platform::screens().screens();
    // With no screens, resolution and PPI stay at the zeros set in the constructor and the scale
    // factor stays absent.
    if (screens.isEmpty()) return;
    const ScreenInfo &main = screens.first();
    const int w = main.pixels.width(), h = main.pixels.height();
    m_ResolutionScaleFactor = main.backingScaleFactor;
    const QVariant dictName = ModelNameFromDict();
    // Either the dictionary's single name holding 12" or a web name holding "12-inch" marks the
    // 12-inch model; a list of names from the dictionary never counts.
    const bool twelveInch =
        (dictName.typeId() == QMetaType::QString && dictName.toString().contains(QLatin1String("12\"")))
        || ModelNameFromWeb().contains(QLatin1String("12-inch"));
    if (twelveInch) {
        // Only a 2560-wide panel on that model gets the fixed 2304 by 1440 at 226 PPI; any other
        // width leaves all three values untouched.
        if (w == 2560) {
            m_ResolutionWidth = 2304;
            m_ResolutionHeight = 1440;
            m_PPI = 226;
        }
        return;
    }
    const double mm = main.physicalMm.width();
    // The pixel width is divided by the physical width in mm and multiplied by 25.4 to give pixels
    // per inch: 2880 px over 331 mm is about 221; a zero width gives 0.
    m_PPI = mm > 0 ? std::round(double(w) / mm * double(25.4f)) : 0;
    m_ResolutionWidth = w;
    m_ResolutionHeight = h;
}

void getInfo::displayGraphicsInfo()
{
    Registry &reg = Platform::registry();
    bool ok = false;
    const QList<RegistryId> devices = reg.matching(RegistryMatch::byClass(QStringLiteral("IOPCIDevice")), &ok);
    // A failed registry query skips the PCI scan entirely, but the Apple M1 check below still
    // runs.
    if (ok) {
        for (RegistryId d : devices) {
            bool readable = false;
            const QVariantMap props = reg.properties(d, &readable);
            // Only devices whose model property is raw bytes count; each one found overwrites the
            // GPU name, so the last one scanned wins.
            if (!readable || props.value(QStringLiteral("model")).typeId() != QMetaType::QByteArray) continue;
            QByteArray bytes = props.value(QStringLiteral("model")).toByteArray();
            while (bytes.endsWith('\0')) bytes.chop(1);   // registry strings carry their terminator
            const QString text = QString::fromUtf8(bytes);
            // An AMD device's VRAM, in MB, replaces any earlier value; if the key is missing the
            // memory becomes absent.
            if (text.contains(QLatin1String("AMD"))) {
                const QVariant vram = props.value(QStringLiteral("VRAM,totalMB"));
                m_graphicCardMemory = vram.isValid() ? std::optional<double>(vram.toDouble()) : std::nullopt;
            }
            setGraphicCardModelName(text);
        }
    }
    // This overrides any PCI name found above.
    if (m_sysModelID == QLatin1String("MacBookPro17,1") || m_sysModelID == QLatin1String("MacBookAir10,1")
        || m_sysProcessorName.contains(QLatin1String("Apple M1"))) {
        setGraphicCardModelName(QStringLiteral("Apple M1"));
        if (m_options.collectGpuReport) runCommandToGetGpuInfo();
    }
}

void getInfo::getUsageAndVram()
{
    Registry &reg = Platform::registry();
    // Each readable accelerator overwrites the VRAM value, so the last one scanned decides it, and
    // a missing key makes it absent.
    for (RegistryId a : reg.matching(RegistryMatch::byClass(QStringLiteral("IOAccelerator")))) {
        bool readable = false;
        const QVariantMap props = reg.properties(a, &readable);
        if (!readable) continue;
        const QVariant vram = props.value(QStringLiteral("VRAM,totalMB"));
        m_graphicCardMemory = vram.isValid() ? std::optional<double>(vram.toDouble()) : std::nullopt;
    }
    // The usage sample lasts a second; the caller goes on meanwhile.
    if (m_options.acceleratorPause) {
        std::shared_ptr<Shared> shared = m_shared;
        shared->begin();
        // With m_owner as the context, the timer is dropped if this object goes first, and then
        // end() is never called.
        QTimer::singleShot(1000, m_owner.get(), [shared] { shared->end(); });
    }
}

void getInfo::runCommandToGetGpuInfo()
{
    trace(QStringLiteral("system_profiler -json SPDisplaysDataType for m1 GPU"), LogLevelInfo);
    std::shared_ptr<Shared> shared = m_shared;
    // Counted before the task starts; the completion lambda always calls end(), whether or not a
    // name was parsed.
    shared->begin();
    AsyncTask::run(
        m_owner.get(),
        [] {
            // The tool runs with an argument list; no shell is involved.
            const CommandResult r = Platform::commands().run(
                QStringLiteral("system_profiler"), {QStringLiteral("-json"), QStringLiteral("SPDisplaysDataType")});
            // A command that failed to start or gave empty output yields nothing, and the current
            // GPU name stays as it is.
            return r.started && !r.output.isEmpty() ? gpuNameFromReport(r.output) : std::nullopt;
        },
        [shared](std::optional<QString> name) {
            if (name) {
                {
                    std::lock_guard l(shared->mutex);
                    // Writes the shared block directly, since the completion holds only Shared and
                    // not the object.
                    shared->graphicCardModelName = *name;
                }
                trace(*name, LogLevelInfo);
            }
            shared->end();
        });
}

void getInfo::startModelNameLookup()
{
    std::shared_ptr<Shared> shared = m_shared;
    QString serial;
    {
        std::lock_guard l(shared->mutex);
        serial = shared->serial;
    }
    const QUrl url(
        Settings::instance().modelLookupUrl.arg(QString::fromLatin1(QUrl::toPercentEncoding(lookupSuffix(serial)))));
    // A malformed URL or a scheme other than http or https ends the lookup at once with an empty
    // reply, which leaves the web name as the model name.
    if (!url.isValid() || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http"))) {
        modelNameLookupEnded(shared, QString());
        return;
    }
    QNetworkRequest req(url);
    req.setSslConfiguration(Tls::configuration());
    const QByteArray body = QStringLiteral("{Page:0, Take:10}").toLatin1();
    // The transfer runs on the network stack's own thread; the reply belongs to
    // this object's owner, so it ends with this object.
    shared->begin();
    // Counted before sending; the finished handler both reports the result and calls end().
    QNetworkReply *reply = NetworkAccess::send(NetworkAccess::direct(), req, "GET", body, kLookupTimeoutMs,
                                               NetworkAccess::ReplyBound::VendorPage);
    // Parenting to m_owner deletes the reply when this object goes, and m_owner as the connection
    // context stops the handler from running afterwards.
    reply->setParent(m_owner.get());
    QObject::connect(reply, &QNetworkReply::finished, m_owner.get(), [shared, reply] {
        reply->deleteLater();
        // A reply cut short or over its bound is no answer.
        const bool whole = reply->error() == QNetworkReply::NoError && NetworkAccess::transferError(reply).isEmpty();
        // Only a complete, error-free reply is parsed; otherwise an empty text makes the web name
        // fall back to the model name.
        modelNameLookupEnded(shared, whole ? QString::fromUtf8(reply->readAll()) : QString());
        shared->end();
    });
}

void getInfo::modelNameLookupEnded(const std::shared_ptr<Shared> &shared, const QString &replyText)
{
    bool logUnknown = false;
    const auto name = modelNameFromReply(replyText, &logUnknown);
    // Logs the whole reply text, but only when the reply was long enough yet had no usable tags.
    if (logUnknown) trace(QStringLiteral("unknown model response: %1").arg(replyText), LogLevelError);
    std::shared_ptr<const ModelDict> dict;
    int year = 0;
    QString web, id, processor, speed;
    {
        // The inputs are copied under the lock and released for the dictionary query, and the lock
        // is taken again only to write results.
        std::lock_guard l(shared->mutex);
        web = name.value_or(shared->modelName);
        shared->ModelNameFromWeb = web;
        dict = shared->modelDict;
        year = shared->ProduceYear;
        id = shared->modelId;
        processor = shared->processorName;
        speed = shared->processorSpeed;
    }
    trace(QStringLiteral("ModelNameFromWeb: %1").arg(web), LogLevelInfo);
    // modifyProduceYear: old serial letters come round again after ten years.
    static const char *later[] = {"2018", "2019", "2020", "2021"};
    bool newer = false;
    // Any of the four year strings anywhere in the web name counts as newer.
    for (const char *y : later) newer = newer || web.contains(QLatin1String(y));
    // A year the serial number did not give (0) stays unknown: 10 is no year.
    if (year > 0 && year <= 2016 && newer && dict) {
        // For example, serial year 2012 with a web name containing "2020" re-queries as 2022 and
        // stores that year together with the new dictionary result.
        const QVariant again = dict->checkForModelName(id, year + 10, processor, speed);
        std::lock_guard l(shared->mutex);
        shared->ProduceYear = year + 10;
        shared->ModelNameFromDict = again;
    }
}
