#include "platform/sim/SimAudio.h"
#include "platform/sim/MachineProfile.h"
#include "platform/ThreadMailbox.h"
#include "platform/Volumes.h"
#include <QCoreApplication>
#include <QJsonArray>
#include <QMutexLocker>
#include <QPointer>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimer>
#include <QtEndian>
#include <pulse/simple.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

namespace {

QJsonObject audioSection() { return MachineProfile::current().section(QStringLiteral("audio")).toObject(); }

// ---------------------------------------------------------------- the sink

// Whether the server offers our sink is found out on a thread of its own:
// connecting to the server and loading a module take a while, and the main
// thread never waits for them unless it asks for the answer itself. The
// answer is kept until a stream cannot be opened after all (the server went
// away): then the next use asks again.
struct SinkModule {
    QMutex mutex;
    std::thread checker;   // under mutex
    std::shared_future<bool> answer;   // under mutex
    bool stale = false;   // under mutex: the answer no longer holds
    bool exitRoutine = false;   // under mutex
    QList<int> loaded;   // under mutex: modules this process loaded, in order
    std::optional<bool> known;   // under mutex, once the answer is there
    QList<std::function<void(bool)>> waiting;   // under mutex; run on the main thread
    ~SinkModule()
    {
        if (checker.joinable()) checker.join();
    }
};
SinkModule &sinkModule()
{
    static SinkModule m;
    return m;
}

// A stream on the sound server: playback into our sink, or a recording of its monitor.
pa_simple *openStream(pa_stream_direction_t direction, const QByteArray &device, int rate, int channels,
                      int bufferBytes)
{
    const pa_sample_spec spec{PA_SAMPLE_S16LE, quint32(rate), quint8(channels)};
    pa_buffer_attr attr;
    attr.maxlength = quint32(-1);
    attr.prebuf = quint32(-1);
    attr.minreq = quint32(-1);
    // Small buffers: a tone's end is heard when it is reported, a buffer arrives when it is captured.
    attr.tlength = direction == PA_STREAM_PLAYBACK ? quint32(bufferBytes) : quint32(-1);
    attr.fragsize = direction == PA_STREAM_RECORD ? quint32(bufferBytes) : quint32(-1);
    int error = 0;
    return pa_simple_new(nullptr, "Corvane", direction, device.constData(),
                         direction == PA_STREAM_PLAYBACK ? "tone" : "microphone", &spec, nullptr, &attr, &error);
}

bool sinkPresent()
{
    pa_simple *s = openStream(PA_STREAM_PLAYBACK, SimSound::sinkName().toUtf8(), 44100, 2, 4096);
    if (!s) return false;
    pa_simple_free(s);
    return true;
}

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
    std::thread checker;
    {
        QMutexLocker lock(&m.mutex);
        checker.swap(m.checker);
    }
    if (checker.joinable()) checker.join();
    QList<int> modules;
    {
        QMutexLocker lock(&m.mutex);
        modules.swap(m.loaded);
    }
    for (auto it = modules.crbegin(); it != modules.crend(); ++it)
        QProcess::execute(QStringLiteral("pactl"), {QStringLiteral("unload-module"), QString::number(*it)});
}

// Runs pactl on our own sink without waiting for it; done() once it has ended.
void pactlLater(const QStringList &args, std::function<void()> done)
{
    auto *p = new QProcess();
    p->setStandardInputFile(QProcess::nullDevice());
    p->setStandardOutputFile(QProcess::nullDevice());
    p->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(p, &QProcess::finished, p, [p, done] {
        p->deleteLater();
        done();
    });
    QObject::connect(p, &QProcess::errorOccurred, p, [p, done](QProcess::ProcessError e) {
        if (e != QProcess::FailedToStart) return;   // a crash or a time-out still finishes
        p->deleteLater();
        done();
    });
    p->start(QStringLiteral("pactl"), args);
}

bool findOrLoadSink()
{
    if (sinkPresent()) return true;
    {
        // Our sink is gone, and with it any module of ours (a server that
        // ended): those indices may name another's module now.
        QMutexLocker lock(&sinkModule().mutex);
        sinkModule().loaded.clear();
    }
    // The server lacks our sink: load one, if a server runs at all.
    const int index =
        loadModule({QStringLiteral("module-null-sink"), QStringLiteral("sink_name=") + SimSound::sinkName()});
    if (index < 0) return false;
    {
        QMutexLocker lock(&sinkModule().mutex);
        sinkModule().loaded << index;
    }
    return sinkPresent();
}

std::shared_future<bool> sinkCheck()
{
    SinkModule &m = sinkModule();
    QMutexLocker lock(&m.mutex);
    if (m.answer.valid() && !m.stale) return m.answer;
    // A stale answer was given, so its checker no longer needs the lock.
    if (m.checker.joinable()) m.checker.join();
    if (!m.exitRoutine) {
        m.exitRoutine = true;
        // Joined, and our modules unloaded, while Qt still runs.
        qAddPostRoutine(unloadOwnModules);
    }
    m.stale = false;
    m.known.reset();
    std::promise<bool> promise;
    m.answer = promise.get_future().share();
    m.checker = std::thread([&m, promise = std::move(promise)]() mutable {
        const bool available = findOrLoadSink();
        QList<std::function<void(bool)>> waiting;
        {
            QMutexLocker lock(&m.mutex);
            m.known = available;
            waiting.swap(m.waiting);
        }
        promise.set_value(available);
        if (waiting.isEmpty()) return;
        if (ThreadMailbox *box = ThreadMailbox::main())
            box->post([waiting, available] {
                for (const auto &fn : waiting) fn(available);
            });
    });
    return m.answer;
}

// A stream could not be opened although the server had offered our sink:
// the next use asks the server again.
void forgetSink()
{
    SinkModule &m = sinkModule();
    QMutexLocker lock(&m.mutex);
    if (m.known) m.stale = true;
}

// Waits for the answer while *go holds; false when told to stop first.
bool waitForSink(const std::atomic<bool> &go)
{
    const std::shared_future<bool> answer = sinkCheck();
    while (go.load())
        if (answer.wait_for(std::chrono::milliseconds(5)) == std::future_status::ready) return answer.get();
    return false;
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

// Threads told to end are joined here, on a thread of this file's own, so
// that the window never waits for a read, a write or a connection to the
// sound server to finish. At the application's end every one is waited for.
class Reaper {
public:
    static Reaper &instance()
    {
        static Reaper r;
        return r;
    }
    void hand(std::thread t)
    {
        if (!t.joinable()) return;
        std::unique_lock lock(m_lock);
        if (m_finished) {
            // The application is ending: wait here.
            lock.unlock();
            t.join();
            return;
        }
        if (!m_joiner.joinable()) {
            // Waited for while Qt still runs (the threads post to it).
            qAddPostRoutine([] { Reaper::instance().finish(); });
            m_joiner = std::thread([this] { joinAll(); });
        }
        m_queue.push_back(std::move(t));
        m_wake.notify_one();
    }
    void finish()
    {
        {
            std::lock_guard lock(m_lock);
            if (m_finished) return;
            m_finished = true;
            m_wake.notify_one();
        }
        if (m_joiner.joinable()) m_joiner.join();
    }
    ~Reaper() { finish(); }

private:
    void joinAll()
    {
        std::unique_lock lock(m_lock);
        for (;;) {
            m_wake.wait(lock, [this] { return m_finished || !m_queue.empty(); });
            if (m_queue.empty()) return;
            std::thread t = std::move(m_queue.front());
            m_queue.pop_front();
            lock.unlock();
            t.join();
            lock.lock();
        }
    }
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<std::thread> m_queue;
    std::thread m_joiner;
    bool m_finished = false;
};

// Records the sink's monitor on a thread of its own: applies the
// microphone's faults, meters, and cuts the stream into buffers. Each start
// has a capture of its own; a stopped one ends on its thread by itself.
class SimCaptureQueue : public AudioCaptureQueue {
public:
    SimCaptureQueue(double sampleRate, int bufferBytes, AudioInput::BufferFilled filled)
        : m_rate(int(sampleRate)),
          m_bufferBytes(bufferBytes),
          m_filled(std::move(filled))
    {
    }
    ~SimCaptureQueue() override { stop(); }
    bool start() override
    {
        if (isRunning()) return true;
        stop();
        if (const std::optional<bool> sink = SimSound::sinkKnown(); sink && !*sink) return false;
        // The stream is opened on the capture thread, after the server has
        // answered; a stream that cannot be opened ends the capture there.
        auto run = std::make_shared<Run>();
        m_run = run;
        m_thread = std::thread([run, rate = m_rate, bytes = m_bufferBytes, filled = m_filled, faults = micFaults()] {
            const bool sink = waitForSink(run->going);
            pa_simple *s = sink ? openStream(PA_STREAM_RECORD, monitor(), rate, 1, 4096) : nullptr;
            if (s) capture(*run, s, faults, rate, bytes, filled);
            else if (sink) forgetSink();
            run->running.store(false);
        });
        return true;
    }
    void stop() override
    {
        if (m_run) {
            {
                // Waits only for a buffer being handed over at this moment.
                std::lock_guard lock(m_run->deliver);
                m_run->open = false;
            }
            m_run->going.store(false);
            m_run->running.store(false);
            m_run.reset();
        }
        Reaper::instance().hand(std::move(m_thread));
    }
    bool isRunning() const override { return m_run && m_run->running.load(); }
    AudioLevel level() const override
    {
        if (!isRunning()) return {};
        return {m_run->average.load(), m_run->peak.load()};
    }

private:
    struct Run {
        std::atomic<bool> going{true};   // told to go on
        std::atomic<bool> running{true};   // capturing, or about to
        std::atomic<float> peak{0.0f};
        std::atomic<float> average{0.0f};
        std::mutex deliver;   // held while a buffer is handed over
        bool open = true;   // under deliver: buffers may still be handed over
    };
    static QByteArray monitor() { return SimSound::sinkName().toUtf8() + ".monitor"; }
    static void capture(Run &run, pa_simple *s, MicFaults faults, int rate, int bufferBytes,
                        const AudioInput::BufferFilled &filled)
    {
        std::vector<qint16> chunk(2048);
        QByteArray pending;
        quint64 sample = 0;
        int error = 0;
        while (run.going.load()) {
            if (pa_simple_read(s, chunk.data(), chunk.size() * 2, &error) < 0) break;
            double sum = 0.0;
            int top = 0;
            for (qint16 &x : chunk) {
                double v = faults.dead ? 0.0 : double(x);
                if (faults.hum > 0.0)
                    v += faults.hum * 32767.0 * std::sin(2.0 * M_PI * faults.humHz * double(sample) / double(rate));
                if (faults.noise > 0.0)
                    v += faults.noise * 32767.0 * (2.0 * QRandomGenerator::global()->generateDouble() - 1.0);
                ++sample;
                const int q = int(std::clamp(std::lround(v), -32768L, 32767L));
                x = qint16(q);
                top = std::max(top, std::abs(q));
                sum += double(q) * double(q);
            }
            run.peak.store(float(top) / 32768.0f);
            run.average.store(float(std::sqrt(sum / double(chunk.size())) / 32768.0));
            pending.append(reinterpret_cast<const char *>(chunk.data()), qsizetype(chunk.size() * 2));
            while (pending.size() >= bufferBytes) {
                {
                    std::lock_guard lock(run.deliver);
                    if (!run.open) break;
                    filled(reinterpret_cast<const qint16 *>(pending.constData()), std::size_t(bufferBytes));
                }
                pending.remove(0, bufferBytes);
            }
        }
        pa_simple_free(s);
    }

    int m_rate;
    int m_bufferBytes;
    AudioInput::BufferFilled m_filled;
    std::shared_ptr<Run> m_run;
    std::thread m_thread;
};

// ---------------------------------------------------------------- playback

// Plays on a thread of its own and reports the end once the sound has played
// out, or that it could not play: the stream did not open or broke off (the
// sound server went away). A stopped or destroyed playback ends on its
// thread by itself.
class SimPlayback : public AudioPlayback {
public:
    SimPlayback(StereoPcm pcm, QObject *context, std::function<void()> finished, std::function<void()> failed)
    {
        QPointer<QObject> ctx(context);
        m_thread = std::thread(
            [state = m_state, pcm = std::move(pcm), ctx, finished = std::move(finished), failed = std::move(failed)] {
                const int chunk = pcm.sampleRate * 4 / 20;   // 50 ms
                const bool sink = waitForSink(state->going);
                pa_simple *s =
                    sink ? openStream(PA_STREAM_PLAYBACK, SimSound::sinkName().toUtf8(), pcm.sampleRate, 2, chunk * 2)
                         : nullptr;
                int error = 0;
                bool ok = s != nullptr;
                if (s) {
                    for (qsizetype at = 0; ok && at < pcm.samples.size() && state->going.load(); at += chunk)
                        ok = pa_simple_write(s, pcm.samples.constData() + at,
                                             std::size_t(std::min<qsizetype>(chunk, pcm.samples.size() - at)), &error)
                             >= 0;
                    if (ok && state->going.load()) ok = pa_simple_drain(s, &error) >= 0;
                    else pa_simple_flush(s, &error);
                    pa_simple_free(s);
                }
                state->playing.store(false);
                if (!state->going.load()) return;
                // Asked again after a stream failed, the server may be gone for good.
                if (!ok && sink) forgetSink();
                const std::function<void()> &report = ok ? finished : failed;
                if (!report) return;
                if (ThreadMailbox *box = ThreadMailbox::main())
                    box->post(ctx, [state, report] {
                        if (state->going.load()) report();
                    });
            });
    }
    ~SimPlayback() override
    {
        stop();
        Reaper::instance().hand(std::move(m_thread));
    }
    // The end is not reported once this returns: it is read on the main thread.
    void stop() override { m_state->going.store(false); }
    bool isPlaying() const override { return m_state->playing.load(); }

private:
    struct State {
        std::atomic<bool> going{true};   // not stopped
        std::atomic<bool> playing{true};
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
    std::thread m_thread;
};

}   // namespace

// ---------------------------------------------------------------- SimSound

QString SimSound::sinkName()
{
    static const QRegularExpression safe(QStringLiteral("^[A-Za-z0-9_.-]{1,64}$"));
    const QString env = qEnvironmentVariable("CORVANE_SOUND_SINK");
    return safe.match(env).hasMatch() ? env : QStringLiteral("corvane_sim");
}

bool SimSound::sinkAvailable() { return sinkCheck().get(); }

std::optional<bool> SimSound::sinkKnown()
{
    sinkCheck();
    QMutexLocker lock(&sinkModule().mutex);
    return sinkModule().known;
}

void SimSound::whenSinkKnown(std::function<void(bool)> fn)
{
    sinkCheck();
    SinkModule &m = sinkModule();
    std::optional<bool> known;
    {
        QMutexLocker lock(&m.mutex);
        known = m.known;
        if (!known) m.waiting << std::move(fn);
    }
    if (known) fn(*known);
}

// ---------------------------------------------------------------- input

std::unique_ptr<AudioCaptureQueue> SimAudioInput::newInputQueue(double sampleRate, int bufferBytes, BufferFilled filled)
{
    if (!audioSection().value(QLatin1String("input")).toBool() || bufferBytes <= 0 || !filled) return nullptr;
    // While the server is still being asked, the queue's start waits for the answer off this thread.
    if (const std::optional<bool> sink = SimSound::sinkKnown(); sink && !*sink) return nullptr;
    return std::make_unique<SimCaptureQueue>(sampleRate, bufferBytes, std::move(filled));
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

std::optional<bool> SimAudioOutput::isMuted(quint32 device) const
{
    if (device != DeviceId || !section().value(QLatin1String("output")).toBool()) return std::nullopt;
    QMutexLocker lock(&m_mutex);
    refresh();
    return m_volumes.muted;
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
    // Until the server has answered, one push waits and then takes the latest volumes.
    if (m_pushWaiting) return;
    m_pushWaiting = true;
    SimSound::whenSinkKnown([this, alive = std::weak_ptr<int>(m_alive)](bool available) {
        // Mute and volumes set together go out together: one push per turn
        // of the event loop, each a process started from this thread.
        QTimer::singleShot(0, [this, alive, available] {
            if (alive.expired()) return;
            m_pushWaiting = false;
            if (available) pushNow();
        });
    });
}

void SimAudioOutput::pushNow()
{
    // One push at a time, so that a later setting is never overtaken by an earlier one.
    if (m_pushRunning) {
        m_pushAgain = true;
        return;
    }
    m_pushRunning = true;
    m_pushAgain = false;
    Volumes v;
    {
        QMutexLocker lock(&m_mutex);
        v = m_volumes;
    }
    // A linear factor, as the machine's volume scalar is.
    const auto factor = [](float x) { return QString::number(double(x), 'f', 3); };
    const QString sink = SimSound::sinkName();
    const QStringList volume{QStringLiteral("set-sink-volume"), sink, factor(v.master * v.left),
                             factor(v.master * v.right)};
    const std::weak_ptr<int> alive = m_alive;
    pactlLater({QStringLiteral("set-sink-mute"), sink, v.muted ? QStringLiteral("1") : QStringLiteral("0")},
               [this, alive, volume] {
                   if (alive.expired()) return;
                   pactlLater(volume, [this, alive] {
                       if (alive.expired()) return;
                       m_pushRunning = false;
                       if (m_pushAgain) pushNow();
                   });
               });
}

// The profile's mute and volume reach the sink before the first sound of a
// machine loaded since.
void SimAudioOutput::pushProfileIfNew()
{
    const quint64 generation = MachineProfile::current().generation();
    if (generation == m_pushedGeneration) return;
    m_pushedGeneration = generation;
    {
        QMutexLocker lock(&m_mutex);
        refresh();
    }
    pushToSink();
}

void SimAudioOutput::whenUsable(QObject *context, std::function<void(bool usable)> fn)
{
    pushProfileIfNew();
    // Without the server (none runs, or it refuses us) nothing plays or comes back.
    QPointer<QObject> guard(context);
    SimSound::whenSinkKnown([guard, fn = std::move(fn)](bool available) {
        if (guard) fn(available);
    });
}

std::unique_ptr<AudioPlayback> SimAudioOutput::play(const QByteArray &fileBytes, float pan, QObject *context,
                                                    std::function<void()> finished, std::function<void()> failed)
{
    const QJsonObject s = section();
    if (!s.value(QLatin1String("output")).toBool()) return nullptr;
    pushProfileIfNew();
    // The faults of the output the sound goes to.
    const QJsonObject faults =
        s.value(headphonesPlugged() ? QLatin1String("headphoneChannels") : QLatin1String("speakers")).toObject();
    std::optional<StereoPcm> pcm =
        decodeWav(fileBytes, std::clamp(pan, -1.0f, 1.0f), faults.value(QLatin1String("leftDead")).toBool(),
                  faults.value(QLatin1String("rightDead")).toBool());
    if (!pcm) return nullptr;
    // While the server is still being asked, the player's thread waits for the answer.
    if (const std::optional<bool> sink = SimSound::sinkKnown(); sink && !*sink) return nullptr;
    return std::make_unique<SimPlayback>(std::move(*pcm), context, std::move(finished), std::move(failed));
}
