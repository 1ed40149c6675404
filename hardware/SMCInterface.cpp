/*
 * Talks to the SMC driver through Platform::smc() along two paths. SMCInterface opens its own
 * connection, kept until destruction, but readValue and keyAtIndex go through SMCInterfaceCall,
 * which opens and closes a fresh connection for each parameter block. A key-info request gives a
 * key's size and type; a read-bytes request then fetches the bytes, and decodeValue turns them
 * into a typed QVariant. The process-wide functions share g_conn under g_sharedLock: each public
 * entry opens it, reads its keys and closes it. Fan results land in AppDelegate's FanDict and
 * FanCount, followed by a "FanCountReady" notification.
 */
#include "hardware/SMCInterface.h"
#include "hardware/SmcKeyDescriptions.h"
#include "platform/Platform.h"
#include "platform/SmcUserClient.h"
#include "core/base/AppDelegate.h"
#include "core/base/Redaction.h"
#include "core/base/NotificationCenter.h"
#include "core/base/ZevLogSender.h"

#include <QRecursiveMutex>
#include <QtEndian>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {
// These are compared with the type code from key info. Short names are padded with spaces to four
// characters, as in "si8 ".
const quint32 kFlag = smcFourCC("flag"), kFpe2 = smcFourCC("fpe2"), kSi16 = smcFourCC("si16"), kSi8 = smcFourCC("si8 "),
              kSp78 = smcFourCC("sp78"), kUi8 = smcFourCC("ui8 "), kUi16 = smcFourCC("ui16"), kUi32 = smcFourCC("ui32"),
              kFlt = smcFourCC("flt "), kIoft = smcFourCC("ioft");

SmcReturn errorForResult(quint8 result)
{
    // Only key-not-found is told apart; any other nonzero result byte becomes an I/O error.
    return result == SmcResultKeyNotFound ? SmcReturnNotFound : SmcReturnIOError;
}
}   // namespace

// ---- per-request path ----

std::unique_ptr<SMCInterface> SMCInterface::create()
{
    std::unique_ptr<SMCInterface> smc(new SMCInterface);
    // Any open failure returns nullptr; a successful connection is closed by the destructor.
    if (smc->open() != SmcReturnSuccess) return nullptr;
    return smc;
}

SMCInterface::~SMCInterface() { closeConnection(); }

SmcReturn SMCInterface::open()
{
    const quint32 service = Platform::smc().getMatchingService();
    if (!service) return m_openResult = SmcReturnNotFound;
    SmcReturn rc = Platform::smc().serviceOpen(service, 1, &conn_);
    if (rc != SmcReturnSuccess) {
        // conn_ is reset so the destructor does not close a failed connection.
        conn_ = 0;
        return m_openResult = rc;
    }
    // If the open selector fails, conn_ stays set, so the destructor still sends close on it.
    return m_openResult = Platform::smc().callMethod(conn_, SmcSelectorOpen);
}

void SMCInterface::closeConnection()
{
    // The guard lets this run any number of times, including after a failed open.
    if (!conn_) return;
    Platform::smc().callMethod(conn_, SmcSelectorClose);
    Platform::smc().serviceClose(conn_);
    conn_ = 0;
}

SmcReturn SMCInterface::SMCInterfaceCall(const SMCParamBlock &input, SMCParamBlock &output)
{
    const quint32 service = Platform::smc().getMatchingService();
    if (!service) return SmcReturnNotFound;
    quint32 conn = 0;
    SmcReturn rc = Platform::smc().serviceOpen(service, 1, &conn);
    if (rc != SmcReturnSuccess) return rc;
    // Close and serviceClose run even when the open selector fails. The output is only written by
    // a successful struct call.
    rc = Platform::smc().callMethod(conn, SmcSelectorOpen);
    if (rc == SmcReturnSuccess) {
        size_t outSize = sizeof(SMCParamBlock);
        rc = Platform::smc().callStructMethod(conn, SmcSelectorHandleYPCEvent, &input, sizeof input, &output, &outSize);
    }
    Platform::smc().callMethod(conn, SmcSelectorClose);
    Platform::smc().serviceClose(conn);
    return rc;
}

quint32 SMCInterface::uintValueFromSMC(const quint8 *bytes, int length)
{
    quint32 v = 0;
    // Bytes 0x01 0x02 give 258. With more than four bytes, only the last four count.
    for (int i = 0; i < length; ++i) v = (v << 8) + bytes[i];   // modulo 2^32 by the type's width
    return v;
}

// Each byte except the last is shifted left by 6 bits for every byte after it, and the last byte
// is shifted right by 2. So 0x1F 0x40 gives 1984 + 16 = 2000. A shift of 32 or more adds 0 instead
// of being undefined.
float SMCInterface::floatNumberFromFPE2(const quint8 *bytes, int length)
{
    float sum = 0;
    for (int i = 0; i < length; ++i) {
        if (i < length - 1) {
            const int shift = 6 * (length - 1 - i);
            sum += shift < 32 ? float(quint32(bytes[i]) << shift) : 0.0f;
        } else {
            sum += float(bytes[i] >> 2);
        }
    }
    return sum;
}

QVariant SMCInterface::decodeValue(quint32 type, const quint8 *b, int n)
{
    // The clamp caps reads at 32 bytes and turns a negative length into 0.
    n = std::clamp(n, 0, 32);
    // A flag needs exactly one byte; any other size falls through to raw bytes.
    if (type == kFlag && n == 1) return QVariant(b[0] != 0);
    if (type == kFpe2) return QVariant(floatNumberFromFPE2(b, n));
    if (type == kSi16 && n >= 2) return QVariant(int(qint16(quint16(b[0] << 8 | b[1]))));
    if (type == kSi8 && n >= 1) return QVariant(int(qint8(b[0])));
    if (type == kSp78 && n >= 2) {
        if (b[0] >= 0x80 && b[0] <= 0x84) return QVariant(int(qint8(b[0])));   // the SMC's "no reading" marks
        if (b[0] == 0x7F && b[1] == 0xE7) return QVariant(127.9f);
        // Signed 8.8 fixed point, two lowest bits dropped: 0xFF 0x00 is -1, not 255.
        const int raw = qint16(quint16(b[0] << 8 | b[1]));
        // 0x19 0x80 is 6528, which becomes 1632 after the shift and then 25.5.
        return QVariant(float(raw >> 2) / 64.0f);
    }
    // Unsigned types take all n bytes, whatever width their name says.
    if (type == kUi8 || type == kUi16 || type == kUi32) return QVariant(uintValueFromSMC(b, n));
    if (type == kFlt && n == 4) {
        // Newer SMCs keep most sensors as floats (host byte order); as raw bytes
        // the readers' number conversion would show them as 0.
        float f;
        std::memcpy(&f, b, 4);
        return QVariant(f);
    }
    if (type == kIoft && n == 8) {
        // Apple-silicon fixed point: 64-bit little-endian, 16 fraction bits.
        qint64 raw = 0;
        // The bytes are assembled from b[7] down to b[0]: bytes 00 00 01 00 00 00 00 00 give
        // 65536, which becomes 1.0.
        for (int i = 7; i >= 0; --i) raw = (raw << 8) | b[i];
        return QVariant(double(raw) / 65536.0);
    }
    // Unknown types, and known ones of the wrong size, come back as their raw bytes.
    return QVariant(QByteArray(reinterpret_cast<const char *>(b), n));
}

QVariant SMCInterface::readValue(quint32 key, SmcReturn *error) const
{
    // error is set to success first, so on return it always holds this call's outcome.
    if (error) *error = SmcReturnSuccess;
    auto fail = [error](SmcReturn code) {
        if (error) *error = code;
        return QVariant();
    };
    // Key 0 is refused without contacting the driver; keyAtIndex returns 0 for a failed index.
    if (key == 0) return fail(SmcReturnNotPermitted);

    SMCParamBlock in, info;
    in.key = key;
    in.command = SmcCmdReadKeyInfo;
    // A failed request is no value: its zeroed reply would read as an empty one.
    SmcReturn rc = SMCInterfaceCall(in, info);
    if (rc != SmcReturnSuccess) return fail(rc);
    if (info.result != 0) return fail(errorForResult(info.result));
    // Capped at 32 bytes, so the read request never asks for more than decodeValue accepts.
    const quint32 n = std::min<quint32>(info.dataSize, 32);
    const quint32 type = info.dataType;

    SMCParamBlock read, out;
    read.key = key;
    read.command = SmcCmdReadBytes;
    read.dataSize = n;
    rc = SMCInterfaceCall(read, out);
    if (rc != SmcReturnSuccess) return fail(rc);
    if (out.result != 0) return fail(errorForResult(out.result));
    return decodeValue(type, out.bytes, int(n));
}

int SMCInterface::keyCount() const
{
    const QVariant v = readValue(smcFourCC("#KEY"));
    // A failed read, or a type that decodes only to raw bytes, counts as no keys.
    if (!v.isValid() || v.typeId() == QMetaType::QByteArray) return 0;
    return v.toInt();
}

quint32 SMCInterface::keyAtIndex(int index) const
{
    SMCParamBlock in, out;
    in.command = SmcCmdReadIndex;
    in.index = quint32(index);
    if (SMCInterfaceCall(in, out) != SmcReturnSuccess) return 0;
    // The result byte tells a failed index; its key field is then no key.
    return out.result == 0 ? out.key : 0;
}

// ---- process-wide path ----

namespace {
// One reader at a time on the shared connection: a reader's close would
// otherwise cut another thread's requests.
QRecursiveMutex g_sharedLock;
// 0 whenever no shared connection is open.
quint32 g_conn = 0;
bool g_fanCountAnnounced = false;
// Set when the count that was announced came from a failed FNum read.
bool g_fanCountFromFailedRead = false;

quint32 fourCC(const QString &key)
{
    // Keys are cut or padded with NULs to four Latin-1 bytes, so "F0" becomes F, 0, NUL, NUL.
    const QByteArray l = key.toLatin1().leftJustified(4, '\0', true);
    return smcFourCC(l.constData());
}
}   // namespace

// Returns 0 when the first matching service opened and 1 on any failure, after logging it.
int SMCOpenSharedConnection()
{
    SmcReturn rc = 0;
    const QList<quint32> services = Platform::smc().getMatchingServices(&rc);
    if (rc != SmcReturnSuccess) {
        Redaction::consoleLog(QString::asprintf("Error: IOServiceGetMatchingServices() = %08x", rc));
        return 1;
    }
    if (services.isEmpty()) {
        Redaction::consoleLog(QStringLiteral("Error: no SMC found"));
        return 1;
    }
    rc = Platform::smc().serviceOpen(services.first(), 0, &g_conn);
    if (rc != SmcReturnSuccess) {
        Redaction::consoleLog(QString::asprintf("Error: IOServiceOpen() = %08x", rc));
        return 1;
    }
    return 0;
}

void SMCCloseSharedConnection()
{
    if (g_conn) Platform::smc().serviceClose(g_conn);
    // The handle is cleared even when nothing was open, so each open starts from 0.
    g_conn = 0;
}

SmcReturn SMCStructCall(quint32 selector, const SMCParamBlock &input, SMCParamBlock &output)
{
    size_t outSize = sizeof(SMCParamBlock);
    return Platform::smc().callStructMethod(g_conn, selector, &input, sizeof input, &output, &outSize);
}

void SMCFourCharString(char *out, quint32 code)
{
    // Writes four characters plus a NUL, so out needs room for five bytes; "sp78" comes out as
    // "sp78".
    std::snprintf(out, 5, "%c%c%c%c", char(code >> 24), char(code >> 16), char(code >> 8), char(code));
}

// The value is reset first, so a failure leaves dataSize 0. Success here depends only on the
// driver's return code.
SmcReturn SMCReadKeyValue(const QString &key, SMCKeyValue *value)
{
    *value = SMCKeyValue();
    SMCParamBlock in, out;
    in.key = fourCC(key);
    in.command = SmcCmdReadKeyInfo;
    SmcReturn rc = SMCStructCall(SmcSelectorHandleYPCEvent, in, out);
    if (rc != SmcReturnSuccess) return rc;
    value->dataSize = out.dataSize;
    SMCFourCharString(value->dataType, out.dataType);

    SMCParamBlock read, reply;
    read.key = in.key;
    read.command = SmcCmdReadBytes;
    read.dataSize = value->dataSize;
    rc = SMCStructCall(SmcSelectorHandleYPCEvent, read, reply);
    if (rc != SmcReturnSuccess) return rc;
    // The whole buffer is copied, whatever dataSize says.
    std::memcpy(value->bytes, reply.bytes, sizeof value->bytes);
    return SmcReturnSuccess;
}

double SMCReadTemperature(const QString &key)
{
    SMCKeyValue v;
    if (SMCReadKeyValue(key, &v) != SmcReturnSuccess || v.dataSize == 0) return 0;
    // 0x19 0x80 gives 25 * 256 + 128 = 6528, which becomes 25.5. Floats are rounded to whole
    // degrees. A return of 0 means failure, no value, an unknown type or a non-finite float.
    if (std::strcmp(v.dataType, "sp78") == 0) return double(int(qint8(v.bytes[0])) * 256 + v.bytes[1]) / 256.0;
    if (std::strcmp(v.dataType, "flt ") == 0) {
        float f;
        std::memcpy(&f, v.bytes, 4);
        return std::isfinite(f) ? std::round(double(f)) : 0;
    }
    return 0;
}

float SMCGetFanRPM(const QString &key)
{
    SMCKeyValue v;
    // -1 marks a failed read, logged with the key's first four characters.
    if (SMCReadKeyValue(key, &v) != SmcReturnSuccess || v.dataSize == 0) {
        ZevLogSender::sharedInstance().addLog(QStringLiteral("SMCGetFanRPM Failed: %1").arg(key.left(4)),
                                              LogLevelFault);
        return -1;
    }
    // The two bytes are read as an unsigned number in quarters: 0x1F 0x40 is 8000, which gives
    // 2000.
    if (std::strcmp(v.dataType, "fpe2") == 0) return float((v.bytes[0] << 8 | v.bytes[1])) * 0.25f;
    if (std::strcmp(v.dataType, "flt ") == 0) {
        float f;
        std::memcpy(&f, v.bytes, 4);
        // A non-finite float falls through to the unknown-type log and returns -1.
        if (std::isfinite(f)) return std::round(f);
    }
    ZevLogSender::sharedInstance().addLog(
        QStringLiteral("SMCGetFanRPM New DataType: %1").arg(QString::fromLatin1(v.dataType)), LogLevelFault);
    return -1;
}

void SMCStoreFanInfo(int fan)
{
    QString name;
    SMCKeyValue id;
    // A failed ID read is named "error", an empty one "Fan #n". Otherwise the name is the Latin-1
    // text from byte 4 up to the first NUL. Fans with the same name overwrite each other's entry
    // in FanDict.
    if (SMCReadKeyValue(QStringLiteral("F%1ID").arg(fan), &id) != SmcReturnSuccess) {
        name = QStringLiteral("error");
    } else if (id.dataSize == 0) {
        name = QStringLiteral("Fan #%1").arg(fan);
    } else {
        const char *start = reinterpret_cast<const char *>(id.bytes) + 4;
        name = QString::fromLatin1(start, int(qstrnlen(start, sizeof id.bytes - 4)));
    }

    const float current = SMCGetFanRPM(QStringLiteral("F%1Ac").arg(fan));
    // If any of the three speed reads fails, the fan is left out.
    if (current < 0) return;
    const float minimum = SMCGetFanRPM(QStringLiteral("F%1Mn").arg(fan));
    if (minimum < 0) return;
    const float maximum = SMCGetFanRPM(QStringLiteral("F%1Mx").arg(fan));
    if (maximum < 0) return;

    float percentage;
    if (maximum > minimum) {
        // Minimum 1200, maximum 6000 and current 3600 give 2400 / 4800 * 100 = 50. A speed below
        // the minimum gives 0, and one above the maximum goes past 100.
        percentage = std::max(0.0f, current - minimum) / (maximum - minimum) * 100.0f;
    } else {
        // No speed range: the fan is either at its one speed or above it.
        percentage = current > minimum ? 100.0f : 0.0f;
    }
    AppDelegate::shared().FanDict.insert(name,
                                         QVariantMap{
                                             {QStringLiteral("minimum speed"), QVariant::fromValue(minimum)},
                                             {QStringLiteral("maximum speed"), QVariant::fromValue(maximum)},
                                             {QStringLiteral("current speed"), QVariant::fromValue(current)},
                                             {QStringLiteral("speed percentage"), QVariant::fromValue(percentage)},
                                         });
}

void SMCUpdateFanInfo()
{
    // The lock is held from open to close, so no other reader's close cuts these requests.
    QMutexLocker lock(&g_sharedLock);
    SMCOpenSharedConnection();
    SMCKeyValue v;
    const SmcReturn rc = SMCReadKeyValue(QStringLiteral("FNum"), &v);
    quint32 all = 0;
    // Up to 32 bytes are folded big-endian and only the lowest byte is kept as the count. A failed
    // read leaves dataSize 0, so the count is 0.
    for (quint32 i = 0; i < std::min<quint32>(v.dataSize, 32); ++i) all = (all << 8) | v.bytes[i];
    const int count = v.dataSize ? int(all & 0xFF) : 0;

    // The count is announced at the first call. When that read failed, the
    // first successful read corrects it and announces it once more.
    const bool announce = !g_fanCountAnnounced || (g_fanCountFromFailedRead && rc == SmcReturnSuccess);
    // If the first call fails, 0 is announced and marked provisional. The next successful read
    // announces the real count and clears the mark. After that, counts are never announced again.
    if (announce) {
        g_fanCountAnnounced = true;
        g_fanCountFromFailedRead = rc != SmcReturnSuccess;
        AppDelegate::shared().FanCount = count;
        NotificationCenter::defaultCenter().post(QStringLiteral("FanCountReady"));
    }
    if (rc == SmcReturnSuccess)
        for (int n = 0; n < count; ++n) SMCStoreFanInfo(n);
    SMCCloseSharedConnection();
}

QVariantMap SMCReadAllTemperatures()
{
    SmcKeyDescriptions descriptions;
    QVariantMap out;
    QMutexLocker lock(&g_sharedLock);
    SMCOpenSharedConnection();
    for (const QString &key : SmcKeyDescriptions::temperatureKeyOrder()) {
        const double t = SMCReadTemperature(key);
        // Readings of 0 or less count as missing and are left out. A key with no description is
        // listed under itself, and a repeated description keeps the last reading.
        if (t > 0) out.insert(descriptions.smcKeyHumanReadableNames.value(key, key), t);
    }
    SMCCloseSharedConnection();
    return out;
}

double SMCReadTemperatureOfKey(const QString &key)
{
    QMutexLocker lock(&g_sharedLock);
    SMCOpenSharedConnection();
    // 0 means the read failed or the key gave no usable value.
    const double t = SMCReadTemperature(key);
    SMCCloseSharedConnection();
    return t;
}

bool SMCFanCountIsProvisional()
{
    QMutexLocker lock(&g_sharedLock);
    // True while FanCount still holds the count from a failed read.
    return g_fanCountFromFailedRead;
}

void SMCResetFanCountForTesting()
{
    // Both flags are reset, so the next SMCUpdateFanInfo announces as if it were the first call.
    g_fanCountAnnounced = false;
    g_fanCountFromFailedRead = false;
}
