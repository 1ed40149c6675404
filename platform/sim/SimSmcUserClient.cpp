/*
 * Emulates the SMC user client from the profile's smc section, loaded lazily under a mutex and
 * reloaded when the profile generation changes. Callers get the service, open a connection and
 * then pass a parameter block through callStructMethod. serve() dispatches that block to key info,
 * byte reads or index reads. Byte reads take the key's bytes, lay any due timeline values over
 * them, and then raise temperature and fan keys by SmcLoad's level. Test setters change keys and
 * failures in the same State until the next reload.
 */
#include "platform/sim/SimSmcUserClient.h"
#include "platform/sim/MachineProfile.h"
#include "platform/sim/SmcLoad.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QMutex>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace {

// A nonzero readResult makes byte reads fail with that code. A hidden key still answers by code
// but is left out of index reads and keys().
struct Key {
    QString name;
    quint32 code = 0;
    quint32 type = 0;
    quint32 size = 0;
    quint8 attributes = 0;
    QByteArray bytes;
    quint8 readResult = 0;
    bool hidden = false;
};

struct Timed {
    double at = 0;
    quint32 code = 0;
    QByteArray bytes;
};

quint32 codeOf(const QString &text)
{
    // Names become four Latin-1 characters, cut or padded with spaces, so "flt" and "flt " give
    // the same code.
    const QByteArray l = text.toLatin1().leftJustified(4, ' ', true);
    return smcFourCC(l.constData());
}

}   // namespace

struct SimSmcUserClient::State {
    QMutex mutex;
    bool loaded = false;
    quint64 generation = 0;
    bool present = false;
    QList<Key> keys;   // index order for the public ones, hidden ones last
    QList<Timed> timeline;
    double temperatureRise = 30.0;
    double fanFraction = 0.8;
    QSet<int> indexFailures;
    SmcReturn openFailure = 0;
    QHash<quint32, quint32> connections;   // handle -> type
    // Handles count up and are never reused. Reloads keep open connections, the next handle and
    // the request count.
    quint32 nextConnection = 0x3003;
    int requests = 0;

    // Lookup tables over keys, rebuilt after any change to the key list.
    mutable bool dirty = true;
    mutable QHash<quint32, int> byCode;
    mutable QList<int> publicKeys;

    // With duplicate codes, the first key wins lookups. publicKeys keeps list order, even when
    // setKey has appended a public key after hidden ones.
    void rebuild() const
    {
        if (!dirty) return;
        byCode.clear();
        publicKeys.clear();
        for (int i = 0; i < keys.size(); ++i) {
            if (!byCode.contains(keys[i].code)) byCode.insert(keys[i].code, i);
            if (!keys[i].hidden) publicKeys.append(i);
        }
        dirty = false;
    }
    int find(quint32 code) const
    {
        rebuild();
        return byCode.value(code, -1);
    }
    const QList<int> &publicIndexes() const
    {
        rebuild();
        return publicKeys;
    }
};

namespace {

using State = SimSmcUserClient::State;

// An entry is [name, type, size, hex, result]. Without hex the key has no bytes and reads fail:
// result is parsed as hex, "85" by default, and a 0 becomes SmcResultNotReadable. The bytes are
// fitted to min(size, 32): size 2 with hex "1a" gives 1a 00.
Key keyFromEntry(const QJsonArray &e, bool hidden)
{
    Key k;
    k.name = e.at(0).toString();
    k.code = codeOf(k.name);
    k.type = codeOf(e.at(1).toString());
    k.size = quint32(std::clamp(e.at(2).toInt(), 0, 255));
    k.hidden = hidden;
    if (e.at(3).isString()) {
        k.bytes = QByteArray::fromHex(e.at(3).toString().toLatin1());
    } else {
        k.readResult = quint8(e.at(4).toString(QStringLiteral("85")).toUInt(nullptr, 16));
        if (k.readResult == 0) k.readResult = SmcResultNotReadable;
    }
    k.bytes = k.bytes.leftJustified(int(std::min<quint32>(k.size, 32)), '\0', true);
    return k;
}

// Caller holds the lock. Reloads when the machine profile has changed.
void ensureLoaded(State &s)
{
    const MachineProfile &p = MachineProfile::current();
    if (s.loaded && p.generation() == s.generation) return;
    s.loaded = true;
    s.generation = p.generation();
    s.present = false;
    s.dirty = true;
    s.keys.clear();
    s.timeline.clear();
    s.indexFailures.clear();
    s.openFailure = 0;
    s.temperatureRise = 30.0;
    s.fanFraction = 0.8;

    // Without an smc object the service is absent. Entries need at least a name, type and size.
    // Public keys go before hidden ones, and every reload pushes the thermal ramp into SmcLoad.
    const QJsonValue section = p.section(QStringLiteral("smc"));
    if (!section.isObject()) return;
    const QJsonObject o = section.toObject();
    s.present = true;
    for (const QJsonValue &v : o.value(QStringLiteral("keys")).toArray())
        if (v.isArray() && v.toArray().size() >= 3) s.keys.append(keyFromEntry(v.toArray(), false));
    for (const QJsonValue &v : o.value(QStringLiteral("hidden")).toArray())
        if (v.isArray() && v.toArray().size() >= 3) s.keys.append(keyFromEntry(v.toArray(), true));
    for (const QJsonValue &v : o.value(QStringLiteral("timeline")).toArray()) {
        const QJsonObject t = v.toObject();
        s.timeline.append({t.value(QStringLiteral("at")).toDouble(), codeOf(t.value(QStringLiteral("key")).toString()),
                           QByteArray::fromHex(t.value(QStringLiteral("hex")).toString().toLatin1())});
    }
    std::stable_sort(s.timeline.begin(), s.timeline.end(), [](const Timed &a, const Timed &b) { return a.at < b.at; });
    const QJsonObject thermal = o.value(QStringLiteral("thermal")).toObject();
    s.temperatureRise = thermal.value(QStringLiteral("temperatureRise")).toDouble(30.0);
    s.fanFraction = thermal.value(QStringLiteral("fanLoadFraction")).toDouble(0.8);
    SmcLoad::setRamp(thermal.value(QStringLiteral("riseSeconds")).toDouble(20.0),
                     thermal.value(QStringLiteral("fallSeconds")).toDouble(40.0));
}

// Value codecs of the few types that move with load.
const quint32 kSp78 = smcFourCC("sp78"), kFlt = smcFourCC("flt "), kFpe2 = smcFourCC("fpe2");

// sp78 is signed big-endian divided by 256, and fpe2 is unsigned big-endian divided by 4. For
// example, 28 00 reads 40.0 as sp78, and 1F 40 reads 2000.0 as fpe2. A non-finite float counts as
// undecodable.
bool decode(quint32 type, const QByteArray &b, double *v)
{
    if (type == kSp78 && b.size() >= 2) {
        *v = qint16((quint8(b[0]) << 8) | quint8(b[1])) / 256.0;
        return true;
    }
    if (type == kFlt && b.size() >= 4) {
        float f;
        std::memcpy(&f, b.constData(), 4);   // the SMC stores floats little-endian, as the host does
        *v = f;
        return std::isfinite(f);
    }
    if (type == kFpe2 && b.size() >= 2) {
        *v = ((quint8(b[0]) << 8) | quint8(b[1])) / 4.0;
        return true;
    }
    return false;
}

// Values are clamped to the type's range, and other types leave b unchanged. Callers have already
// checked b's length through decode.
void encode(quint32 type, double v, QByteArray &b)
{
    if (type == kSp78) {
        const int raw = std::clamp(int(std::lround(v * 256.0)), -32768, 32767);
        b[0] = char((raw >> 8) & 0xFF);
        b[1] = char(raw & 0xFF);
    } else if (type == kFlt) {
        const float f = float(v);
        std::memcpy(b.data(), &f, 4);
    } else if (type == kFpe2) {
        const int raw = std::clamp(int(std::lround(v * 4.0)), 0, 0xFFFF);
        b[0] = char((raw >> 8) & 0xFF);
        b[1] = char(raw & 0xFF);
    }
}

bool isFanSpeedKey(const QString &n)
{
    return n.size() == 4 && n[0] == QLatin1Char('F') && n[1].isDigit()
           && (n.mid(2) == QLatin1String("Ac") || n.mid(2) == QLatin1String("Tg"));
}

// The key's bytes now: timeline first, then the load level on top.
QByteArray currentBytes(const State &s, const Key &k)
{
    QByteArray b = k.bytes;
    const double now = SimClock::elapsedSeconds();
    // Due timeline entries replace the bytes in time order, fitted to the key's length, so the
    // latest due entry wins.
    for (const Timed &t : s.timeline)
        if (t.code == k.code && t.at <= now) b = t.bytes.leftJustified(b.size(), '\0', true);
    const double level = SmcLoad::level();
    if (level <= 0) return b;
    double v;
    // Temperature keys, whose names start with T, rise only when they read between 5 and 105: 40.0
    // with a rise of 30 at level 0.5 becomes 55.0.
    if (k.name.startsWith(QLatin1Char('T')) && decode(k.type, b, &v) && v > 5 && v < 105) {
        encode(k.type, v + s.temperatureRise * level, b);
    } else if (isFanSpeedKey(k.name) && decode(k.type, b, &v)) {
        // Fan speeds move toward fanFraction of the fan's Mx value, read from Mx's profile bytes.
        // With Mx 6000 and a fraction of 0.8 the target is 4800, so 1200 at level 0.5 becomes
        // 3000. Speeds at or above the target stay as they are.
        const int mx = s.find(codeOf(k.name.left(2) + QStringLiteral("Mx")));
        double max;
        if (mx >= 0 && decode(s.keys[mx].type, s.keys[mx].bytes, &max) && max * s.fanFraction > v)
            encode(k.type, v + (max * s.fanFraction - v) * level, b);
    }
    return b;
}

void serve(State &s, const SMCParamBlock &in, SMCParamBlock &out)
{
    // Every request is counted, whatever its command.
    out.clear();
    out.key = in.key;
    out.command = in.command;
    ++s.requests;
    switch (in.command) {
    case SmcCmdReadKeyInfo: {
        const int i = s.find(in.key);
        if (i < 0) {
            out.result = SmcResultKeyNotFound;
            return;
        }
        out.dataSize = s.keys[i].size;
        out.dataType = s.keys[i].type;
        out.dataAttributes = s.keys[i].attributes;
        return;
    }
    case SmcCmdReadBytes: {
        const int i = s.find(in.key);
        if (i < 0) {
            out.result = SmcResultKeyNotFound;
            return;
        }
        const Key &k = s.keys[i];
        if (k.readResult) {
            out.result = k.readResult;
            return;
        }
        const QByteArray b = currentBytes(s, k);
        // Copies no more than the requested size, the key's byte count, or 32 bytes.
        const int n = int(std::min<quint32>({in.dataSize, quint32(b.size()), 32u}));
        std::memcpy(out.bytes, b.constData(), size_t(n));
        return;
    }
    case SmcCmdReadIndex: {
        const QList<int> &pub = s.publicIndexes();
        // Indexes count public keys only. An index marked by setIndexFailure fails as if out of
        // range, with key 0.
        if (in.index >= quint32(pub.size()) || s.indexFailures.contains(int(in.index))) {
            out.key = 0;
            out.result = SmcResultKeyNotFound;
            return;
        }
        out.key = s.keys[pub[int(in.index)]].code;
        return;
    }
    default: out.result = SmcResultBadCommand;
    }
}

constexpr quint32 kServiceHandle = 0x5A1C;

}   // namespace

SimSmcUserClient::SimSmcUserClient() : m_state(std::make_unique<State>()) {}

SimSmcUserClient::~SimSmcUserClient() = default;

quint32 SimSmcUserClient::getMatchingService()
{
    State &s = *m_state;
    QMutexLocker lock(&s.mutex);
    ensureLoaded(s);
    return s.present ? kServiceHandle : 0;
}

QList<quint32> SimSmcUserClient::getMatchingServices(SmcReturn *rc)
{
    // The return code is always success, and an absent service gives an empty list.
    if (rc) *rc = SmcReturnSuccess;
    const quint32 svc = getMatchingService();
    return svc ? QList<quint32>{svc} : QList<quint32>{};
}

SmcReturn SimSmcUserClient::serviceOpen(quint32 service, quint32 type, quint32 *connect)
{
    State &s = *m_state;
    QMutexLocker lock(&s.mutex);
    ensureLoaded(s);
    // Every failure leaves *connect at 0. A bad service or null connect is reported before the
    // setOpenFailure code, and types above 1 are refused after it.
    if (connect) *connect = 0;
    if (!s.present || service != kServiceHandle || !connect) return SmcReturnBadArgument;
    if (s.openFailure) return s.openFailure;
    if (type > 1) return SmcReturnBadArgument;
    const quint32 h = s.nextConnection++;
    s.connections.insert(h, type);
    *connect = h;
    return SmcReturnSuccess;
}

SmcReturn SimSmcUserClient::serviceClose(quint32 connect)
{
    State &s = *m_state;
    QMutexLocker lock(&s.mutex);
    return s.connections.remove(connect) ? SmcReturnSuccess : SmcReturnInvalidConnection;
}

SmcReturn SimSmcUserClient::callMethod(quint32 connect, quint32 selector)
{
    State &s = *m_state;
    QMutexLocker lock(&s.mutex);
    if (!s.connections.contains(connect)) return SmcReturnInvalidConnection;
    return (selector == SmcSelectorOpen || selector == SmcSelectorClose) ? SmcReturnSuccess : SmcReturnBadArgument;
}

SmcReturn SimSmcUserClient::callStructMethod(quint32 connect, quint32 selector, const void *input, size_t inputSize,
                                             void *output, size_t *outputSize)
{
    State &s = *m_state;
    QMutexLocker lock(&s.mutex);
    if (!s.connections.contains(connect)) return SmcReturnInvalidConnection;
    // The input must be exactly one SMCParamBlock and the output must hold one. The profile is
    // read only after these checks.
    if (selector != SmcSelectorHandleYPCEvent || !input || !output || !outputSize || inputSize != sizeof(SMCParamBlock)
        || *outputSize < sizeof(SMCParamBlock))
        return SmcReturnBadArgument;
    ensureLoaded(s);
    SMCParamBlock in, out;
    std::memcpy(static_cast<void *>(&in), input, sizeof in);
    serve(s, in, out);
    std::memcpy(output, &out, sizeof out);
    *outputSize = sizeof out;
    return SmcReturnSuccess;
}

int SimSmcUserClient::openConnectionCount()
{
    State &s = *m_state;
    QMutexLocker lock(&s.mutex);
    return int(s.connections.size());
}

int SimSmcUserClient::requestCount()
{
    State &s = *m_state;
    QMutexLocker lock(&s.mutex);
    return s.requests;
}

void SimSmcUserClient::setKey(const QString &key, const QString &type, const QByteArray &bytes, bool hidden)
{
    State &s = *m_state;
    QMutexLocker lock(&s.mutex);
    ensureLoaded(s);
    Key k;
    k.name = key;
    k.code = codeOf(key);
    k.type = codeOf(type);
    k.size = quint32(bytes.size());
    // Size records the full byte count, but at most 32 bytes are kept. A key with the same code is
    // replaced in place and keeps its index.
    k.bytes = bytes.left(32);
    k.hidden = hidden;
    const int i = s.find(k.code);
    if (i >= 0) s.keys[i] = k;
    else s.keys.append(k);
    s.dirty = true;
}

void SimSmcUserClient::removeKey(const QString &key)
{
    State &s = *m_state;
    QMutexLocker lock(&s.mutex);
    ensureLoaded(s);
    const int i = s.find(codeOf(key));
    // Only the first key with that code is removed, so a later duplicate then answers for it.
    if (i >= 0) s.keys.removeAt(i);
    s.dirty = true;
}

void SimSmcUserClient::setReadResult(const QString &key, quint8 result)
{
    State &s = *m_state;
    QMutexLocker lock(&s.mutex);
    ensureLoaded(s);
    const int i = s.find(codeOf(key));
    // Unknown keys are ignored, and 0 makes the key readable again.
    if (i >= 0) s.keys[i].readResult = result;
}

void SimSmcUserClient::setIndexFailure(int index, bool fail)
{
    State &s = *m_state;
    QMutexLocker lock(&s.mutex);
    ensureLoaded(s);
    if (fail) s.indexFailures.insert(index);
    else s.indexFailures.remove(index);
}

void SimSmcUserClient::setOpenFailure(SmcReturn code)
{
    State &s = *m_state;
    QMutexLocker lock(&s.mutex);
    ensureLoaded(s);
    s.openFailure = code;
}

void SimSmcUserClient::clearOverrides()
{
    State &s = *m_state;
    QMutexLocker lock(&s.mutex);
    // Forces a reload even with an unchanged generation, dropping the keys, read results and
    // failures that tests set.
    s.loaded = false;
    ensureLoaded(s);
}

QStringList SimSmcUserClient::keys()
{
    State &s = *m_state;
    QMutexLocker lock(&s.mutex);
    ensureLoaded(s);
    QStringList out;
    for (const Key &k : s.keys)
        if (!k.hidden) out.append(k.name);
    return out;
}
