#include "platform/sim/SimAudio.h"
#include "platform/sim/MachineProfile.h"
#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QAudioSource>
#include <QBuffer>
#include <QCoreApplication>
#include <QJsonArray>
#include <QMediaDevices>
#include <QMutexLocker>
#include <QPointer>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>
#include <QtEndian>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

namespace {

QJsonObject audioSection() { return MachineProfile::current().section(QStringLiteral("audio")).toObject(); }

// ---------------------------------------------------------------- the sink

struct SinkModule {
    std::once_flag once;
    QList<int> loaded;   // modules this process loaded, in order
    QMutex mutex;
    bool available = false;
};
SinkModule &sinkModule()
{
    static SinkModule m;
    return m;
}

// The microphone of the loop: the sink's monitor as an ordinary source (the
// sound server's monitors are not offered as input devices).
QString micName() { return SimSound::sinkName() + QStringLiteral("_mic"); }

// Loads a module on the sound server; its index, or -1.
int loadModule(const QStringList &args)
{
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(QStringLiteral("pactl"), QStringList{QStringLiteral("load-module")} + args);
    if (!p.waitForFinished(3000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished(1000);
        }
        return -1;
    }
    bool ok = false;
    const int index = QString::fromUtf8(p.readAllStandardOutput()).trimmed().toInt(&ok);
    return ok ? index : -1;
}

// Only the modules this process loaded are unloaded, by their index, last first, while Qt still runs.
void unloadOwnModules()
{
    SinkModule &m = sinkModule();
    QList<int> modules;
    {
        QMutexLocker lock(&m.mutex);
        modules.swap(m.loaded);
    }
    for (auto it = modules.crbegin(); it != modules.crend(); ++it)
        QProcess::execute(QStringLiteral("pactl"), {QStringLiteral("unload-module"), QString::number(*it)});
}

std::optional<QAudioDevice> findDevice(const QList<QAudioDevice> &devices, const QByteArray &id)
{
    for (const QAudioDevice &d : devices)
        if (d.id() == id) return d;
    return std::nullopt;
}

std::optional<QAudioDevice> sinkDevice()
{
    if (!SimSound::sinkAvailable()) return std::nullopt;
    return findDevice(QMediaDevices::audioOutputs(), SimSound::sinkName().toUtf8());
}

std::optional<QAudioDevice> monitorDevice()
{
    if (!SimSound::sinkAvailable()) return std::nullopt;
    return findDevice(QMediaDevices::audioInputs(), micName().toUtf8());
}

// Runs pactl on our own sink without waiting for it.
void pactlLater(const QStringList &args)
{
    auto *p = new QProcess();
    p->setStandardInputFile(QProcess::nullDevice());
    p->setStandardOutputFile(QProcess::nullDevice());
    p->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(p, &QProcess::finished, p, &QObject::deleteLater);
    QObject::connect(p, &QProcess::errorOccurred, p, &QObject::deleteLater);
    p->start(QStringLiteral("pactl"), args);
}

float clamp01(double v) { return float(std::clamp(v, 0.0, 1.0)); }

// ---------------------------------------------------------------- sound files

// A 16-bit PCM RIFF file as interleaved stereo samples; nullopt for anything else.
struct StereoPcm {
    int sampleRate = 0;
    QByteArray samples;   // s16le, two channels
};

std::optional<StereoPcm> decodeWav(const QByteArray &bytes, float pan, bool leftDead, bool rightDead)
{
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE") return std::nullopt;
    int channels = 0, rate = 0, bits = 0, format = 0;
    QByteArray data;
    qsizetype pos = 12;
    while (pos + 8 <= bytes.size()) {
        const QByteArray id = bytes.mid(pos, 4);
        const quint32 size = qFromLittleEndian<quint32>(bytes.constData() + pos + 4);
        const qsizetype body = pos + 8;
        if (size > quint32(bytes.size() - body)) {
            if (id == "data") data = bytes.mid(body);   // a truncated last chunk plays what is there
            break;
        }
        if (id == "fmt " && size >= 16) {
            format = qFromLittleEndian<quint16>(bytes.constData() + body);
            channels = qFromLittleEndian<quint16>(bytes.constData() + body + 2);
            rate = int(qFromLittleEndian<quint32>(bytes.constData() + body + 4));
            bits = qFromLittleEndian<quint16>(bytes.constData() + body + 14);
        } else if (id == "data") {
            data = bytes.mid(body, size);
        }
        pos = body + size + (size & 1);
    }
    if (format != 1 || bits != 16 || (channels != 1 && channels != 2) || rate < 8000 || rate > 192000)
        return std::nullopt;
    // Pan as the system's player does: -1 left only, 0 both at full, 1 right only.
    const float gl = leftDead ? 0.0f : std::min(1.0f, 1.0f - pan);
    const float gr = rightDead ? 0.0f : std::min(1.0f, 1.0f + pan);
    const qsizetype frames = data.size() / (2 * channels);
    StereoPcm out;
    out.sampleRate = rate;
    out.samples.resize(frames * 4);
    auto *dst = reinterpret_cast<qint16 *>(out.samples.data());
    const char *src = data.constData();
    for (qsizetype i = 0; i < frames; ++i) {
        const qint16 l = qFromLittleEndian<qint16>(src + i * 2 * channels);
        const qint16 r = channels == 2 ? qFromLittleEndian<qint16>(src + i * 4 + 2) : l;
        dst[2 * i] = qint16(std::lround(l * gl));
        dst[2 * i + 1] = qint16(std::lround(r * gr));
    }
    return out;
}

// ---------------------------------------------------------------- capture

struct MicFaults {
    bool dead = false;
    double hum = 0.0;   // amplitude, fraction of full scale
    double humHz = 50.0;
    double noise = 0.0;   // amplitude, fraction of full scale
};

MicFaults micFaults()
{
    const QJsonObject m = audioSection().value(QLatin1String("microphone")).toObject();
    MicFaults f;
    f.dead = m.value(QLatin1String("dead")).toBool();
    f.hum = std::clamp(m.value(QLatin1String("hum")).toDouble(), 0.0, 1.0);
    f.humHz = std::clamp(m.value(QLatin1String("humHz")).toDouble(50.0), 1.0, 1000.0);
    f.noise = std::clamp(m.value(QLatin1String("noise")).toDouble(), 0.0, 1.0);
    return f;
}

// Lives on the capture thread: reads the monitor, applies the microphone's
// faults, meters and cuts the stream into buffers.
class CaptureWorker : public QObject {
public:
    CaptureWorker(QAudioDevice device, QAudioFormat format, int bufferBytes, AudioInput::BufferFilled filled)
        : m_device(std::move(device)),
          m_format(format),
          m_bufferBytes(bufferBytes),
          m_filled(std::move(filled))
    {
    }
    bool start()
    {
        if (!m_source) {
            m_source = new QAudioSource(m_device, m_format, this);
            m_source->setBufferSize(4096);
        }
        m_faults = micFaults();
        m_pending.clear();
        m_io = m_source->start();
        if (!m_io) return false;
        // The device says little about new data: it is also read every 20 ms.
        connect(m_io, &QIODevice::readyRead, this, [this] { read(); });
        if (!m_poll) {
            m_poll = new QTimer(this);
            m_poll->setInterval(20);
            connect(m_poll, &QTimer::timeout, this, [this] { read(); });
        }
        m_poll->start();
        running.store(true);
        return true;
    }
    void stop()
    {
        running.store(false);
        if (m_poll) m_poll->stop();
        if (m_source) m_source->stop();
        m_io = nullptr;
        m_pending.clear();
        peak.store(0.0f);
        average.store(0.0f);
    }
    void dispose()
    {
        stop();
        delete m_source;
        m_source = nullptr;
    }

    std::atomic<bool> running{false};
    std::atomic<float> peak{0.0f};
    std::atomic<float> average{0.0f};

private:
    void read()
    {
        if (!m_io || !running.load()) return;
        QByteArray chunk = m_io->readAll();
        const qsizetype n = chunk.size() / 2;
        if (n == 0) return;
        auto *s = reinterpret_cast<qint16 *>(chunk.data());
        double sum = 0.0;
        int top = 0;
        for (qsizetype i = 0; i < n; ++i) {
            double v = m_faults.dead ? 0.0 : double(s[i]);
            if (m_faults.hum > 0.0)
                v += m_faults.hum * 32767.0 * std::sin(2.0 * M_PI * m_faults.humHz * double(m_sample) / 44100.0);
            if (m_faults.noise > 0.0)
                v += m_faults.noise * 32767.0 * (2.0 * QRandomGenerator::global()->generateDouble() - 1.0);
            ++m_sample;
            const int q = int(std::clamp(std::lround(v), -32768L, 32767L));
            s[i] = qint16(q);
            top = std::max(top, std::abs(q));
            sum += double(q) * double(q);
        }
        peak.store(float(top) / 32768.0f);
        average.store(float(std::sqrt(sum / double(n)) / 32768.0));
        m_pending.append(chunk.constData(), n * 2);
        while (m_pending.size() >= m_bufferBytes && running.load()) {
            m_filled(reinterpret_cast<const qint16 *>(m_pending.constData()), std::size_t(m_bufferBytes));
            m_pending.remove(0, m_bufferBytes);
        }
    }

    QAudioDevice m_device;
    QAudioFormat m_format;
    int m_bufferBytes;
    AudioInput::BufferFilled m_filled;
    QAudioSource *m_source = nullptr;
    QIODevice *m_io = nullptr;
    QTimer *m_poll = nullptr;
    QByteArray m_pending;
    MicFaults m_faults;
    quint64 m_sample = 0;
};

class SimCaptureQueue : public AudioCaptureQueue {
public:
    SimCaptureQueue(QAudioDevice device, QAudioFormat format, int bufferBytes, AudioInput::BufferFilled filled)
    {
        m_thread.setObjectName(QStringLiteral("AudioQueueCapture"));
        m_worker = new CaptureWorker(std::move(device), format, bufferBytes, std::move(filled));
        m_worker->moveToThread(&m_thread);
        m_thread.start();
    }
    ~SimCaptureQueue() override
    {
        QMetaObject::invokeMethod(
            m_worker,
            [w = m_worker] {
                w->dispose();
                delete w;
            },
            Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    bool start() override
    {
        bool ok = false;
        QMetaObject::invokeMethod(
            m_worker, [&] { ok = m_worker->start(); }, Qt::BlockingQueuedConnection);
        return ok;
    }
    void stop() override
    {
        QMetaObject::invokeMethod(
            m_worker, [this] { m_worker->stop(); }, Qt::BlockingQueuedConnection);
    }
    bool isRunning() const override { return m_worker->running.load(); }
    AudioLevel level() const override
    {
        if (!isRunning()) return {};
        return {m_worker->average.load(), m_worker->peak.load()};
    }

private:
    QThread m_thread;
    CaptureWorker *m_worker = nullptr;
};

// ---------------------------------------------------------------- playback

class SimPlayback : public QObject, public AudioPlayback {
public:
    SimPlayback(const QAudioDevice &device, StereoPcm pcm, QObject *context, std::function<void()> finished)
        : m_context(context),
          m_finished(std::move(finished))
    {
        QAudioFormat f;
        f.setSampleRate(pcm.sampleRate);
        f.setChannelCount(2);
        f.setSampleFormat(QAudioFormat::Int16);
        m_buffer.setData(pcm.samples);
        m_buffer.open(QIODevice::ReadOnly);
        m_sink = new QAudioSink(device, f, this);
        m_sink->setBufferSize(pcm.sampleRate * 4 / 20);   // 50 ms: the end is heard when it is reported
        connect(m_sink, &QAudioSink::stateChanged, this, [this](QAudio::State s) {
            if (s == QAudio::IdleState && !m_done) {
                m_done = true;
                // Stopped and reported from the event loop, never from inside the sink's call.
                QTimer::singleShot(0, this, [this] {
                    if (m_sink) m_sink->stop();
                    if (m_stopped || !m_context || !m_finished) return;
                    auto fn = m_finished;
                    fn();
                });
            }
        });
        m_sink->start(&m_buffer);
        if (m_sink->error() != QAudio::NoError) m_done = true;
    }
    ~SimPlayback() override
    {
        m_stopped = true;
        delete m_sink;   // before the buffer it reads from
        m_sink = nullptr;
    }
    void stop() override
    {
        m_stopped = true;
        m_done = true;
        if (m_sink) m_sink->stop();
    }
    bool isPlaying() const override { return !m_done; }

private:
    QPointer<QObject> m_context;
    std::function<void()> m_finished;
    QBuffer m_buffer;
    QAudioSink *m_sink = nullptr;
    bool m_done = false;
    bool m_stopped = false;
};

}   // namespace

// ---------------------------------------------------------------- SimSound

QString SimSound::sinkName()
{
    static const QRegularExpression safe(QStringLiteral("^[A-Za-z0-9_.-]{1,64}$"));
    const QString env = qEnvironmentVariable("CORVANE_SOUND_SINK");
    return safe.match(env).hasMatch() ? env : QStringLiteral("corvane_sim");
}

bool SimSound::sinkAvailable()
{
    SinkModule &m = sinkModule();
    std::call_once(m.once, [&m] {
        const QByteArray sink = sinkName().toUtf8(), mic = micName().toUtf8();
        const auto present = [&] {
            return findDevice(QMediaDevices::audioOutputs(), sink).has_value()
                   && findDevice(QMediaDevices::audioInputs(), mic).has_value();
        };
        if (present()) {
            m.available = true;
            return;
        }
        // The server lacks our sink or its microphone: load them, if a server runs at all.
        const auto load = [&m](const QStringList &args) {
            const int index = loadModule(args);
            if (index < 0) return false;
            QMutexLocker lock(&m.mutex);
            if (m.loaded.isEmpty()) qAddPostRoutine(unloadOwnModules);
            m.loaded << index;
            return true;
        };
        if (!findDevice(QMediaDevices::audioOutputs(), sink)
            && !load({QStringLiteral("module-null-sink"), QStringLiteral("sink_name=") + sinkName()}))
            return;
        if (!findDevice(QMediaDevices::audioInputs(), mic)
            && !load({QStringLiteral("module-remap-source"),
                      QStringLiteral("master=") + sinkName() + QStringLiteral(".monitor"),
                      QStringLiteral("source_name=") + micName(), QStringLiteral("channels=1")}))
            return;
        for (int i = 0; i < 60 && !m.available; ++i) {
            m.available = present();
            if (!m.available) QThread::msleep(50);
        }
    });
    return m.available;
}

// ---------------------------------------------------------------- input

std::unique_ptr<AudioCaptureQueue> SimAudioInput::newInputQueue(double sampleRate, int bufferBytes, BufferFilled filled)
{
    if (!audioSection().value(QLatin1String("input")).toBool() || bufferBytes <= 0 || !filled) return nullptr;
    const std::optional<QAudioDevice> monitor = monitorDevice();
    if (!monitor) return nullptr;
    QAudioFormat f;
    f.setSampleRate(int(sampleRate));
    f.setChannelCount(1);
    f.setSampleFormat(QAudioFormat::Int16);
    return std::make_unique<SimCaptureQueue>(*monitor, f, bufferBytes, std::move(filled));
}

// ---------------------------------------------------------------- output

SimAudioOutput::SimAudioOutput() = default;
SimAudioOutput::~SimAudioOutput() = default;

QJsonObject SimAudioOutput::section() const { return audioSection(); }

void SimAudioOutput::refresh() const
{
    const MachineProfile &p = MachineProfile::current();
    if (m_generation == p.generation()) return;
    m_generation = p.generation();
    const float v = clamp01(section().value(QLatin1String("volume")).toDouble(0.5));
    m_volumes = {true, v, v, v};
    m_volumes.muted = section().value(QLatin1String("muted")).toBool(false);
}

quint32 SimAudioOutput::defaultOutputDevice(int *status) const
{
    const bool has = section().value(QLatin1String("output")).toBool();
    if (status) *status = has ? NoError : UnknownPropertyError;
    return has ? DeviceId : 0;
}

bool SimAudioOutput::headphonesPlugged() const
{
    const double now = SimClock::elapsedSeconds();
    bool plugged = false;
    double latest = -1.0;
    for (const QJsonValue &v : section().value(QLatin1String("headphones")).toArray()) {
        const QJsonObject e = v.toObject();
        const double at = e.value(QLatin1String("at")).toDouble();
        if (at <= now && at >= latest) {
            latest = at;
            plugged = e.value(QLatin1String("plugged")).toBool();
        }
    }
    QMutexLocker lock(&m_mutex);
    if (m_plugOverride && m_plugOverrideAt >= latest) plugged = *m_plugOverride;
    return plugged;
}

void SimAudioOutput::setHeadphonesPlugged(bool plugged)
{
    QMutexLocker lock(&m_mutex);
    m_plugOverride = plugged;
    m_plugOverrideAt = SimClock::elapsedSeconds();
}

quint32 SimAudioOutput::dataSource(quint32 device, int *status) const
{
    const QJsonObject s = section();
    const QString source = s.value(QLatin1String("dataSource")).toString();
    if (device != DeviceId || !s.value(QLatin1String("output")).toBool() || source.size() != 4) {
        if (status) *status = UnknownPropertyError;
        return 0;
    }
    if (status) *status = NoError;
    if (headphonesPlugged()) return Headphones;
    const QByteArray c = source.toLatin1();
    return (quint32(quint8(c[0])) << 24) | (quint32(quint8(c[1])) << 16) | (quint32(quint8(c[2])) << 8)
           | quint32(quint8(c[3]));
}

int SimAudioOutput::setMute(quint32 device, bool mute)
{
    if (device != DeviceId || !section().value(QLatin1String("output")).toBool()) return UnknownPropertyError;
    {
        QMutexLocker lock(&m_mutex);
        refresh();
        m_volumes.muted = mute;
    }
    pushToSink();
    return NoError;
}

int SimAudioOutput::setMasterVolume(quint32 device, float volume)
{
    const QJsonObject s = section();
    if (device != DeviceId || !s.value(QLatin1String("output")).toBool()
        || !s.value(QLatin1String("masterVolume")).toBool(true))
        return UnknownPropertyError;
    {
        QMutexLocker lock(&m_mutex);
        refresh();
        m_volumes.master = clamp01(volume);
    }
    pushToSink();
    return NoError;
}

std::optional<float> SimAudioOutput::masterVolume(quint32 device) const
{
    const QJsonObject s = section();
    if (device != DeviceId || !s.value(QLatin1String("output")).toBool()
        || !s.value(QLatin1String("masterVolume")).toBool(true))
        return std::nullopt;
    QMutexLocker lock(&m_mutex);
    refresh();
    return m_volumes.master;
}

int SimAudioOutput::setChannelVolume(quint32 device, int element, float volume)
{
    if (device != DeviceId || !section().value(QLatin1String("output")).toBool() || (element != 1 && element != 2))
        return UnknownPropertyError;
    {
        QMutexLocker lock(&m_mutex);
        refresh();
        (element == 1 ? m_volumes.left : m_volumes.right) = clamp01(volume);
    }
    pushToSink();
    return NoError;
}

std::optional<float> SimAudioOutput::channelVolume(quint32 device, int element) const
{
    if (device != DeviceId || !section().value(QLatin1String("output")).toBool() || (element != 1 && element != 2))
        return std::nullopt;
    QMutexLocker lock(&m_mutex);
    refresh();
    return element == 1 ? m_volumes.left : m_volumes.right;
}

bool SimAudioOutput::muted() const
{
    QMutexLocker lock(&m_mutex);
    refresh();
    return m_volumes.muted;
}

// The machine's volume becomes our sink's: the host's own output is never touched.
void SimAudioOutput::pushToSink()
{
    if (!SimSound::sinkAvailable()) return;
    Volumes v;
    {
        QMutexLocker lock(&m_mutex);
        v = m_volumes;
    }
    // A linear factor, as the machine's volume scalar is.
    const auto factor = [](float x) { return QString::number(double(x), 'f', 3); };
    const QString sink = SimSound::sinkName();
    pactlLater({QStringLiteral("set-sink-mute"), sink, v.muted ? QStringLiteral("1") : QStringLiteral("0")});
    pactlLater({QStringLiteral("set-sink-volume"), sink, factor(v.master * v.left), factor(v.master * v.right)});
}

std::unique_ptr<AudioPlayback> SimAudioOutput::play(const QByteArray &fileBytes, float pan, QObject *context,
                                                    std::function<void()> finished)
{
    const QJsonObject s = section();
    if (!s.value(QLatin1String("output")).toBool()) return nullptr;
    // The faults of the output the sound goes to.
    const QJsonObject faults =
        s.value(headphonesPlugged() ? QLatin1String("headphoneChannels") : QLatin1String("speakers")).toObject();
    std::optional<StereoPcm> pcm =
        decodeWav(fileBytes, std::clamp(pan, -1.0f, 1.0f), faults.value(QLatin1String("leftDead")).toBool(),
                  faults.value(QLatin1String("rightDead")).toBool());
    if (!pcm) return nullptr;
    const std::optional<QAudioDevice> sink = sinkDevice();
    if (!sink) return nullptr;
    return std::make_unique<SimPlayback>(*sink, std::move(*pcm), context, std::move(finished));
}
