#include "platform/sim/SimAudio.h"
#include "platform/sim/MachineProfile.h"
#include "platform/ThreadMailbox.h"
#include "platform/Volumes.h"
#include <QCoreApplication>
#include <QJsonArray>
#include <QMutexLocker>
#include <QPointer>
#include <QRandomGenerator>
#include <QTimer>
#include <QtEndian>
#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>
#include <pulse/stream.h>
#include <pulse/volume.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A stream or a request that makes no progress for this long means the sound
// server is lost (a server that stopped answering, not only one that ended):
// a stream towards a null sink moves every 100 ms or so, and a connection
// answers in milliseconds, so 3 s is not mere load.
constexpr auto kStallBound = std::chrono::seconds(3);
// The application's end waits this long for the sound threads and the
// unloading of its sink, and no longer: a server that does not answer keeps
// nothing waiting.
constexpr auto kQuitBound = std::chrono::seconds(2);
// The unloading gets at least this long, even after a thread used up the bound.
constexpr auto kUnloadBound = std::chrono::seconds(1);

// Cleared when the application ends: every wait on the server gives up.
std::atomic<bool> g_running{true};

QJsonObject audioSection() { return MachineProfile::current().section(QStringLiteral("audio")).toObject(); }

// ---------------------------------------------------------------- the server

// A connection to the sound server driven by the thread that made it, on a
// main loop of its own. Every wait polls at most 20 ms at a time: it ends
// when told to stop, and gives up when the server makes no progress for
// kStallBound. Nothing here ever blocks on the server, so a thread using
// it always comes back. The server's modules and our sink's volumes are set
// through it too: the sound code starts no process.
class PulseLink {
public:
    enum class Step { Pending, Done, Broken };
    explicit PulseLink(const std::atomic<bool> &going) : m_going(going) {}
    // For the application's end: not stopped by it, but given up at until.
    PulseLink(const std::atomic<bool> &going, Clock::time_point until) : m_going(going), m_until(until) {}
    ~PulseLink()
    {
        // None of these waits for the server.
        if (m_recordedAsk) {
            pa_operation_cancel(m_recordedAsk);
            pa_operation_unref(m_recordedAsk);
        }
        if (m_stream) {
            pa_stream_disconnect(m_stream);
            pa_stream_unref(m_stream);
        }
        if (m_context) {
            pa_context_disconnect(m_context);
            pa_context_unref(m_context);
        }
        if (m_loop) pa_mainloop_free(m_loop);
    }
    PulseLink(const PulseLink &) = delete;
    PulseLink &operator=(const PulseLink &) = delete;

    bool going() const { return m_going.load() && (m_until || g_running.load()); }

    // Connected; false when no server can be reached or it does not answer.
    bool connect()
    {
        m_loop = pa_mainloop_new();
        if (!m_loop) return false;
        m_context = pa_context_new(pa_mainloop_get_api(m_loop), "Corvane");
        if (!m_context || pa_context_connect(m_context, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0) return false;
        return waitFor([this] {
            const pa_context_state_t s = pa_context_get_state(m_context);
            if (s == PA_CONTEXT_READY) return Step::Done;
            return PA_CONTEXT_IS_GOOD(s) ? Step::Pending : Step::Broken;
        });
    }

    struct Sink {
        bool found = false;
        quint32 ownerModule = PA_INVALID_INDEX;
    };
    // The server's sink of that name, if any; nullopt when the server does not answer.
    std::optional<Sink> sink(const QByteArray &name)
    {
        struct Answer {
            Sink sink;
            bool done = false;
        } answer;
        pa_operation *op = pa_context_get_sink_info_by_name(
            m_context, name.constData(),
            [](pa_context *, const pa_sink_info *info, int eol, void *data) {
                auto *a = static_cast<Answer *>(data);
                if (info) a->sink = {true, info->owner_module};
                if (eol != 0) a->done = true;   // the end, or no such sink
            },
            &answer);
        if (!finish(op, [&answer] { return answer.done; })) return std::nullopt;
        return answer.sink;
    }

    // The new module's index; nullopt when it was refused or the server did not answer.
    std::optional<quint32> loadModule(const char *module, const QByteArray &arguments)
    {
        struct Answer {
            quint32 index = PA_INVALID_INDEX;
            bool done = false;
        } answer;
        pa_operation *op = pa_context_load_module(
            m_context, module, arguments.constData(),
            [](pa_context *, quint32 index, void *data) {
                auto *a = static_cast<Answer *>(data);
                a->index = index;
                a->done = true;
            },
            &answer);
        if (!finish(op, [&answer] { return answer.done; }) || answer.index == PA_INVALID_INDEX) return std::nullopt;
        return answer.index;
    }

    // The indexes of the server's modules of that name loaded with exactly
    // those arguments; nullopt when the server does not answer.
    std::optional<QList<quint32>> modules(const QByteArray &name, const QByteArray &arguments)
    {
        struct Answer {
            QByteArray name, arguments;
            QList<quint32> found;
            bool done = false;
        } answer{name, arguments, {}, false};
        pa_operation *op = pa_context_get_module_info_list(
            m_context,
            [](pa_context *, const pa_module_info *info, int eol, void *data) {
                auto *a = static_cast<Answer *>(data);
                if (info && info->name && a->name == info->name && info->argument
                    && a->arguments == QByteArray(info->argument).trimmed())
                    a->found << info->index;
                if (eol != 0) a->done = true;
            },
            &answer);
        if (!finish(op, [&answer] { return answer.done; })) return std::nullopt;
        return answer.found;
    }

    bool unloadModule(quint32 index)
    {
        int ok = -1;
        return succeeded(pa_context_unload_module(m_context, index, &PulseLink::success, &ok), ok);
    }

    bool setSinkMute(const QByteArray &name, bool mute)
    {
        int ok = -1;
        return succeeded(
            pa_context_set_sink_mute_by_name(m_context, name.constData(), mute ? 1 : 0, &PulseLink::success, &ok), ok);
    }

    // Linear factors, as the machine's volume scalars are.
    bool setSinkVolume(const QByteArray &name, float left, float right)
    {
        pa_cvolume volume;
        pa_cvolume_init(&volume);
        volume.channels = 2;
        volume.values[0] = pa_sw_volume_from_linear(double(left));
        volume.values[1] = pa_sw_volume_from_linear(double(right));
        int ok = -1;
        return succeeded(
            pa_context_set_sink_volume_by_name(m_context, name.constData(), &volume, &PulseLink::success, &ok), ok);
    }

    // A stream on the named device only: never the default, and never moved
    // to another device by the server (a changed default, a restored route).
    bool open(pa_stream_direction_t direction, const QByteArray &device, int rate, int channels, int bufferBytes)
    {
        const pa_sample_spec spec{PA_SAMPLE_S16LE, quint32(rate), quint8(channels)};
        pa_buffer_attr attr;
        attr.maxlength = quint32(-1);
        attr.prebuf = quint32(-1);
        attr.minreq = quint32(-1);
        // Small buffers: a tone's end is heard when it is reported, a buffer arrives when it is captured.
        attr.tlength = direction == PA_STREAM_PLAYBACK ? quint32(bufferBytes) : quint32(-1);
        attr.fragsize = direction == PA_STREAM_RECORD ? quint32(bufferBytes) : quint32(-1);
        m_stream = pa_stream_new(m_context, direction == PA_STREAM_PLAYBACK ? "tone" : "microphone", &spec, nullptr);
        if (!m_stream) return false;
        const auto flags = pa_stream_flags_t(PA_STREAM_DONT_MOVE | PA_STREAM_INTERPOLATE_TIMING
                                             | PA_STREAM_ADJUST_LATENCY | PA_STREAM_AUTO_TIMING_UPDATE);
        const int r = direction == PA_STREAM_PLAYBACK
                          ? pa_stream_connect_playback(m_stream, device.constData(), &attr, flags, nullptr, nullptr)
                          : pa_stream_connect_record(m_stream, device.constData(), &attr, flags);
        if (r < 0) return false;
        return waitFor([this] { return streamStep(PA_STREAM_READY); });
    }

    enum class Outcome { Done, Stopped, Lost };

    // Writes all of data as the server asks for it; *firstWrite: the moment
    // before the server had any of it.
    Outcome write(const char *data, std::size_t size, Clock::time_point *firstWrite)
    {
        std::size_t at = 0;
        Clock::time_point progress = Clock::now();
        while (at < size) {
            if (!going()) return Outcome::Stopped;
            if (streamStep(PA_STREAM_READY) != Step::Done) return Outcome::Lost;
            const std::size_t room = pa_stream_writable_size(m_stream);
            if (room == std::size_t(-1)) return Outcome::Lost;
            if (room > 0) {
                const std::size_t n = std::min(room, size - at);
                if (at == 0) *firstWrite = Clock::now();
                if (pa_stream_write(m_stream, data + at, n, nullptr, 0, PA_SEEK_RELATIVE) < 0) return Outcome::Lost;
                at += n;
                progress = Clock::now();
                continue;
            }
            if (Clock::now() - progress > kStallBound || !iterate()) return Outcome::Lost;
        }
        return Outcome::Done;
    }

    // Waits until what was written has played out: the server says so, and
    // *drainedAt is the moment its word came, after the last sample sounded.
    Outcome drain(Clock::time_point *drainedAt)
    {
        struct Answer {
            int ok = -1;
            Clock::time_point at;
        } answer;
        pa_operation *op = pa_stream_drain(
            m_stream,
            [](pa_stream *, int success, void *data) {
                auto *a = static_cast<Answer *>(data);
                a->at = Clock::now();
                a->ok = success;
            },
            &answer);
        if (!op) return Outcome::Lost;
        const int &ok = answer.ok;
        const bool drained = waitFor([this, &ok] {
            if (ok >= 0) return Step::Done;
            return streamStep(PA_STREAM_READY) == Step::Broken ? Step::Broken : Step::Pending;
        });
        if (!drained) pa_operation_cancel(op);
        pa_operation_unref(op);
        if (drained && ok > 0) *drainedAt = answer.at;
        if (drained) return ok > 0 ? Outcome::Done : Outcome::Lost;
        return going() ? Outcome::Lost : Outcome::Stopped;
    }

    // A record stream's count of what the server has recorded into it: asked
    // for again as soon as the last answer is in. The answer to a question
    // asked at t counts everything the sink sounded before t.
    void askRecorded()
    {
        if (m_recordedAsk) {
            if (pa_operation_get_state(m_recordedAsk) == PA_OPERATION_RUNNING) return;
            pa_operation_unref(m_recordedAsk);
        }
        m_askedAt = Clock::now();
        m_recordedAsk = pa_stream_update_timing_info(
            m_stream,
            [](pa_stream *s, int success, void *data) {
                auto *self = static_cast<PulseLink *>(data);
                const pa_timing_info *info = success ? pa_stream_get_timing_info(s) : nullptr;
                if (info && !info->write_index_corrupt && info->write_index >= 0)
                    self->m_recorded.push_back({self->m_askedAt, quint64(info->write_index)});
            },
            this);
    }
    // The latest moment before which everything the server recorded lies
    // within the stream's first `read` bytes; nullopt when no answer says so yet.
    std::optional<Clock::time_point> recordedBefore(quint64 read)
    {
        std::optional<Clock::time_point> by;
        while (!m_recorded.empty() && m_recorded.front().bytes <= read) {
            by = m_recorded.front().askedAt;
            m_recorded.pop_front();
        }
        return by;
    }

    // Appends what the server recorded to out, waiting for at least some;
    // *hole is set when the server left a hole in the recording (filled with silence).
    Outcome read(QByteArray &out, bool *hole)
    {
        Clock::time_point progress = Clock::now();
        for (;;) {
            if (!going()) return Outcome::Stopped;
            if (streamStep(PA_STREAM_READY) != Step::Done) return Outcome::Lost;
            const void *data = nullptr;
            std::size_t n = 0;
            if (pa_stream_peek(m_stream, &data, &n) < 0) return Outcome::Lost;
            if (n > 0) {
                // No data with a size is a hole in the recording: silence.
                if (data) {
                    out.append(static_cast<const char *>(data), qsizetype(n));
                } else {
                    out.append(qsizetype(n), '\0');
                    *hole = true;
                }
                pa_stream_drop(m_stream);
                return Outcome::Done;
            }
            if (Clock::now() - progress > kStallBound || !iterate()) return Outcome::Lost;
        }
    }

private:
    static void success(pa_context *, int ok, void *data) { *static_cast<int *>(data) = ok; }
    // Runs the loop until the operation's answer is there; false when there
    // is none. Not answered, it is cancelled: its callback never runs with
    // the answer gone.
    bool finish(pa_operation *op, const std::function<bool()> &answered)
    {
        if (!op) return false;
        const bool done = waitFor([&answered] { return answered() ? Step::Done : Step::Pending; });
        if (!done) pa_operation_cancel(op);
        pa_operation_unref(op);
        return done;
    }
    bool succeeded(pa_operation *op, const int &ok)
    {
        return finish(op, [&ok] { return ok >= 0; }) && ok > 0;
    }

    Step streamStep(pa_stream_state_t wanted) const
    {
        const pa_stream_state_t s = pa_stream_get_state(m_stream);
        if (s == wanted) return Step::Done;
        return PA_STREAM_IS_GOOD(s) ? Step::Pending : Step::Broken;
    }
    bool iterate()
    {
        // In microseconds; the poll returns early on anything from the server,
        // and never waits past the end's deadline.
        int timeout = 20000;
        if (m_until) {
            const auto left = std::chrono::duration_cast<std::chrono::microseconds>(*m_until - Clock::now()).count();
            timeout = int(std::clamp<long long>(left, 0, timeout));
        }
        return pa_mainloop_prepare(m_loop, timeout) >= 0 && pa_mainloop_poll(m_loop) >= 0
               && pa_mainloop_dispatch(m_loop) >= 0;
    }
    // Runs the loop until step() is done; false when it broke, the server
    // made no progress for kStallBound, or this was told to stop.
    bool waitFor(const std::function<Step()> &step)
    {
        Clock::time_point deadline = Clock::now() + kStallBound;
        if (m_until) deadline = std::min(deadline, *m_until);
        for (;;) {
            const Step s = step();
            if (s != Step::Pending) return s == Step::Done;
            if (!going() || Clock::now() >= deadline || !iterate()) return false;
        }
    }

    const std::atomic<bool> &m_going;
    const std::optional<Clock::time_point> m_until;
    pa_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
    pa_stream *m_stream = nullptr;
    struct Recorded {
        Clock::time_point askedAt;
        quint64 bytes;
    };
    pa_operation *m_recordedAsk = nullptr;
    Clock::time_point m_askedAt;
    std::deque<Recorded> m_recorded;
};

// A thread of the sound code, and word of its end once everything it held is gone.
struct SoundThread {
    std::thread thread;
    std::shared_future<void> ended;
};

SoundThread startSoundThread(std::function<void()> fn)
{
    std::promise<void> promise;
    SoundThread t;
    t.ended = promise.get_future().share();
    t.thread = std::thread([fn = std::move(fn), promise = std::move(promise)]() mutable {
        fn();
        fn = nullptr;   // what it held ends before its end is told
        promise.set_value();
    });
    return t;
}

// Joined when it ends by the deadline; otherwise left to end by itself. It
// owns what it uses (or uses what lives to the process's end), so nothing
// goes from under it.
void joinBy(SoundThread &t, Clock::time_point deadline)
{
    if (!t.thread.joinable()) return;
    if (t.ended.wait_until(deadline) == std::future_status::ready) t.thread.join();
    else t.thread.detach();
}

// ---------------------------------------------------------------- the sink

void soundEnds();

// Once, at the first use of sound: the end of the application runs soundEnds()
// while Qt still runs (the threads post to it).
void ensureEndRoutine()
{
    static std::once_flag once;
    std::call_once(once, [] { qAddPostRoutine(soundEnds); });
}

// Whether the server offers our sink is found out on a thread of its own:
// connecting to the server and loading a module take a while, and the main
// thread never waits for them unless it asks for the answer itself. An
// answer that the sink is there is kept for the items' starts until a use
// finds otherwise (a stream cannot be opened or makes no progress, a volume
// cannot be set: the server went away or stopped answering); "no sink" is
// the answer for the use that asked only. Either way the next use asks
// again, so sound comes back with its server. The answer is no proof for a
// stream: the server may have been replaced since by one without our sink,
// so every stream asks for the sink again on its own connection (ensureSink).
struct SinkModule {
    QMutex mutex;
    SoundThread checker;   // under mutex
    std::shared_future<bool> answer;   // under mutex
    bool stale = false;   // under mutex: the answer no longer holds
    std::optional<bool> known;   // under mutex, once the answer is there
    QList<std::function<void(bool)>> waiting;   // under mutex; run on the main thread
};
SinkModule &sinkModule()
{
    // Never destroyed: a checker left to end by itself at the application's end may still use it.
    static SinkModule *m = new SinkModule;
    return *m;
}

QByteArray sinkArguments() { return "sink_name=" + SimSound::sinkName().toUtf8(); }

// Our sink on the server of a connected link, loaded there when it is
// missing. A server that does not answer is not asked to load anything, and
// one that has just answered is asked at once, on the same connection. One
// thread at a time asks: two streams that found a new server without our
// sink would each load one, and the server names the second "<name>.2".
bool ensureSink(PulseLink &link)
{
    static std::timed_mutex asking;
    std::unique_lock lock(asking, std::defer_lock);
    while (!lock.try_lock_for(std::chrono::milliseconds(20)))
        if (!link.going()) return false;
    const QByteArray name = SimSound::sinkName().toUtf8();
    const std::optional<PulseLink::Sink> sink = link.sink(name);
    if (!sink) return false;
    if (sink->found) return true;
    if (!g_running.load() || !link.going() || !link.loadModule("module-null-sink", sinkArguments())) return false;
    const std::optional<PulseLink::Sink> loaded = link.sink(name);
    return loaded && loaded->found;
}

bool findOrLoadSink()
{
    static const std::atomic<bool> always{true};   // only the application's end stops this
    PulseLink link(always);
    return link.connect() && ensureSink(link);
}

std::shared_future<bool> sinkCheck()
{
    ensureEndRoutine();
    SinkModule &m = sinkModule();
    QMutexLocker lock(&m.mutex);
    const bool asking = m.answer.valid() && !m.known;
    const bool holds = m.known == std::optional<bool>(true) && !m.stale;
    // Once the application ends, nothing new is asked.
    if (asking || holds || (m.answer.valid() && !g_running.load())) return m.answer;
    if (!g_running.load()) {
        std::promise<bool> none;
        none.set_value(false);
        return none.get_future().share();
    }
    // The earlier answer was given, so its checker no longer needs the lock.
    if (m.checker.thread.joinable()) m.checker.thread.join();
    m.stale = false;
    m.known.reset();
    auto promise = std::make_shared<std::promise<bool>>();
    m.answer = promise->get_future().share();
    m.checker = startSoundThread([&m, promise] {
        const bool available = findOrLoadSink();
        QList<std::function<void(bool)>> waiting;
        {
            QMutexLocker lock(&m.mutex);
            m.known = available;
            waiting.swap(m.waiting);
        }
        promise->set_value(available);
        if (waiting.isEmpty() || !g_running.load()) return;
        if (ThreadMailbox *box = ThreadMailbox::main())
            box->post([waiting, available] {
                for (const auto &fn : waiting) fn(available);
            });
    });
    return m.answer;
}

// A use failed although the server had offered our sink: the next use asks again.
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
    while (go.load() && g_running.load())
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
// sound server to finish. At the application's end they are waited for
// until a deadline; any still running then ends by itself.
class Reaper {
public:
    static Reaper &instance()
    {
        // Never destroyed: its joiner may outlive the application's end.
        static Reaper *r = new Reaper;
        return *r;
    }
    void hand(SoundThread t)
    {
        if (!t.thread.joinable()) return;
        std::unique_lock lock(m_lock);
        if (m_finished) {
            // The application is ending: a thread just told to stop ends at once, or is left to end.
            lock.unlock();
            joinBy(t, m_until);
            return;
        }
        if (!m_joiner.joinable()) {
            ensureEndRoutine();
            m_joiner = std::thread([this] { joinAll(); });
        }
        m_queue.push_back(std::move(t));
        m_wake.notify_all();
    }
    void finish(Clock::time_point deadline)
    {
        std::unique_lock lock(m_lock);
        if (m_finished) return;
        m_finished = true;
        m_until = deadline;
        m_wake.notify_all();
        if (!m_joiner.joinable()) return;
        if (m_wake.wait_until(lock, deadline, [this] { return m_idle && m_queue.empty(); })) {
            lock.unlock();
            m_joiner.join();
        } else {
            m_joiner.detach();
        }
    }

private:
    void joinAll()
    {
        std::unique_lock lock(m_lock);
        for (;;) {
            m_idle = true;
            m_wake.notify_all();
            m_wake.wait(lock, [this] { return m_finished || !m_queue.empty(); });
            if (m_queue.empty()) return;
            m_idle = false;
            SoundThread t = std::move(m_queue.front());
            m_queue.pop_front();
            lock.unlock();
            t.ended.wait();
            t.thread.join();
            lock.lock();
        }
    }
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<SoundThread> m_queue;
    std::thread m_joiner;
    bool m_idle = true;
    bool m_finished = false;
    Clock::time_point m_until;   // under m_lock, once finished
};

// Every module loaded for this process's sink goes, found by the arguments
// it was loaded with, however many there are (a second load of the name is
// "<name>.2", and a server that answered late may have loaded one more).
// Nothing is done once the deadline has passed.
void unloadOwnSink(Clock::time_point deadline)
{
    static const std::atomic<bool> always{true};
    PulseLink link(always, deadline);
    if (!link.connect()) return;
    const std::optional<QList<quint32>> modules = link.modules("module-null-sink", sinkArguments());
    for (const quint32 index : modules.value_or(QList<quint32>()))
        if (!link.unloadModule(index) && Clock::now() >= deadline) return;
}

// The end of the application, while Qt still runs: every wait on the server
// gives up, the sound threads (volumes still being set among them) get what
// the bound leaves the unloading, and this process's own sink is unloaded by
// the bound's end: the two together never take longer than kQuitBound.
void soundEnds()
{
    g_running.store(false);
    const Clock::time_point end = Clock::now() + kQuitBound;
    const Clock::time_point threads = end - kUnloadBound;
    Reaper::instance().finish(threads);
    SoundThread checker;
    {
        QMutexLocker lock(&sinkModule().mutex);
        std::swap(checker, sinkModule().checker);
    }
    joinBy(checker, threads);
    unloadOwnSink(end);
}

// Sets our sink's mute and volumes on a thread of its own; done() on the
// main thread once they are set or could not be (not at the application's
// end). A server that does not take them has gone or stopped answering, or
// lost our sink: the next use asks again.
void setSinkVolumes(bool muted, float left, float right, std::function<void()> done)
{
    Reaper::instance().hand(startSoundThread([muted, left, right, done = std::move(done)] {
        static const std::atomic<bool> always{true};   // only the application's end stops this
        PulseLink link(always);
        const QByteArray sink = SimSound::sinkName().toUtf8();
        const bool set = link.connect() && link.setSinkMute(sink, muted) && link.setSinkVolume(sink, left, right);
        if (!g_running.load()) return;
        if (!set) forgetSink();
        if (ThreadMailbox *box = ThreadMailbox::main()) box->post(done);
    }));
}

// Records the sink's monitor on a thread of its own: applies the
// microphone's faults, meters, and cuts the stream into buffers. Each start
// has a capture of its own; a stopped one ends on its thread by itself. A
// stream that breaks off or stalls after it delivered sound is opened again,
// the sink asked for again on the new connection (the server may have
// restarted without it); one that cannot be opened, or delivered nothing,
// ends the capture as lost, which its owner reads (the next use asks again).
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
        m_thread =
            startSoundThread([run, rate = m_rate, bytes = m_bufferBytes, filled = m_filled, faults = micFaults()] {
                quint64 sample = 0;
                bool sink = waitForSink(run->going);
                while (sink) {
                    PulseLink link(run->going);
                    const bool open =
                        link.connect() && ensureSink(link) && link.open(PA_STREAM_RECORD, monitor(), rate, 1, 4096);
                    if (!link.going()) break;
                    // From now on every sample the sink sounds is recorded into the stream.
                    if (open) run->beginStretch();
                    const quint64 before = sample;
                    if (!open || capture(*run, link, faults, rate, bytes, filled, sample) != PulseLink::Outcome::Lost
                        || sample == before)
                        sink = false;
                }
                // Only a stop or the application's end leave with sound still to be had.
                if (!sink && run->going.load() && g_running.load()) {
                    forgetSink();
                    run->lost.store(true);
                }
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
        m_thread = {};
    }
    bool isRunning() const override { return m_run && m_run->running.load(); }
    bool lost() const override { return m_run && m_run->lost.load(); }
    bool covers(const AudioSpan &span) const override { return m_run && m_run->covers(span); }
    bool recording() const override { return isRunning() && m_run->recording(); }
    AudioLevel level() const override
    {
        if (!isRunning()) return {};
        return {m_run->average.load(), m_run->peak.load()};
    }

private:
    struct Run {
        std::atomic<bool> going{true};   // told to go on
        std::atomic<bool> running{true};   // capturing, or about to
        std::atomic<bool> lost{false};   // ended by itself: no sound to be had
        std::atomic<float> peak{0.0f};
        std::atomic<float> average{0.0f};
        std::mutex deliver;   // held while a buffer is handed over
        bool open = true;   // under deliver: buffers may still be handed over

        // The stretches of unbroken capture: each from the moment its stream
        // recorded to the latest moment before which all it recorded was handed over.
        struct Stretch {
            Clock::time_point from;
            std::optional<Clock::time_point> handedBefore;
        };
        mutable std::mutex stretchLock;
        std::vector<Stretch> stretches;   // under stretchLock
        void beginStretch()
        {
            std::lock_guard lock(stretchLock);
            stretches.push_back({Clock::now(), std::nullopt});
        }
        void handedBefore(Clock::time_point t)
        {
            std::lock_guard lock(stretchLock);
            if (!stretches.empty()) stretches.back().handedBefore = t;
        }
        bool recording() const
        {
            std::lock_guard lock(stretchLock);
            return !stretches.empty();
        }
        bool covers(const AudioSpan &span) const
        {
            std::lock_guard lock(stretchLock);
            return std::any_of(stretches.cbegin(), stretches.cend(), [&span](const Stretch &s) {
                return s.from <= span.from && s.handedBefore && *s.handedBefore >= span.to;
            });
        }
    };
    static QByteArray monitor() { return SimSound::sinkName().toUtf8() + ".monitor"; }
    // Until the stream ends; sample counts what it delivered, on from earlier streams.
    static PulseLink::Outcome capture(Run &run, PulseLink &link, MicFaults faults, int rate, int bufferBytes,
                                      const AudioInput::BufferFilled &filled, quint64 &sample)
    {
        constexpr qsizetype chunkBytes = 4096;
        QByteArray raw;
        QByteArray pending;
        quint64 handed = 0;   // bytes of this stream handed over
        for (;;) {
            link.askRecorded();
            bool hole = false;
            const PulseLink::Outcome got = link.read(raw, &hole);
            if (got != PulseLink::Outcome::Done) return got;
            // Sound went missing: the capture is whole again only from here on.
            if (hole) run.beginStretch();
            while (raw.size() >= chunkBytes) {
                auto *chunk = reinterpret_cast<qint16 *>(raw.data());
                const int count = int(chunkBytes / 2);
                double sum = 0.0;
                int top = 0;
                for (int i = 0; i < count; ++i) {
                    double v = faults.dead ? 0.0 : double(chunk[i]);
                    if (faults.hum > 0.0)
                        v += faults.hum * 32767.0 * std::sin(2.0 * M_PI * faults.humHz * double(sample) / double(rate));
                    if (faults.noise > 0.0)
                        v += faults.noise * 32767.0 * (2.0 * QRandomGenerator::global()->generateDouble() - 1.0);
                    ++sample;
                    const int q = int(std::clamp(std::lround(v), -32768L, 32767L));
                    chunk[i] = qint16(q);
                    top = std::max(top, std::abs(q));
                    sum += double(q) * double(q);
                }
                run.peak.store(float(top) / 32768.0f);
                run.average.store(float(std::sqrt(sum / double(count)) / 32768.0));
                pending.append(raw.constData(), chunkBytes);
                raw.remove(0, chunkBytes);
                while (pending.size() >= bufferBytes) {
                    {
                        std::lock_guard lock(run.deliver);
                        if (!run.open) break;
                        filled(reinterpret_cast<const qint16 *>(pending.constData()), std::size_t(bufferBytes));
                    }
                    pending.remove(0, bufferBytes);
                    handed += quint64(bufferBytes);
                    if (const std::optional<Clock::time_point> t = link.recordedBefore(handed)) run.handedBefore(*t);
                }
            }
        }
    }

    int m_rate;
    int m_bufferBytes;
    AudioInput::BufferFilled m_filled;
    std::shared_ptr<Run> m_run;
    SoundThread m_thread;
};

// ---------------------------------------------------------------- playback

// Plays on a thread of its own and reports the end once the sound has played
// out, or that it could not play: the stream did not open, broke off or made
// no progress for kStallBound (the sound server went away or stopped
// answering). A stopped or destroyed playback ends on its thread by itself.
class SimPlayback : public AudioPlayback {
public:
    SimPlayback(StereoPcm pcm, QObject *context, std::function<void()> finished, std::function<void()> failed)
    {
        QPointer<QObject> ctx(context);
        m_thread = startSoundThread(
            [state = m_state, pcm = std::move(pcm), ctx, finished = std::move(finished), failed = std::move(failed)] {
                const int chunk = pcm.sampleRate * 4 / 20;   // 50 ms
                const bool sink = waitForSink(state->going);
                PulseLink::Outcome end = PulseLink::Outcome::Lost;
                if (sink) {
                    PulseLink link(state->going);
                    // The sink is asked for again on the connection that plays into it.
                    if (link.connect() && ensureSink(link)
                        && link.open(PA_STREAM_PLAYBACK, SimSound::sinkName().toUtf8(), pcm.sampleRate, 2, chunk * 2)) {
                        Clock::time_point from = Clock::now(), to;
                        end = link.write(pcm.samples.constData(), std::size_t(pcm.samples.size()), &from);
                        if (end == PulseLink::Outcome::Done) end = link.drain(&to);
                        if (end == PulseLink::Outcome::Done) {
                            std::lock_guard lock(state->spanLock);
                            state->span = AudioSpan{from, to};
                        }
                    }
                }
                state->playing.store(false);
                // Stopped, or the application is ending: nothing to report.
                if (!state->going.load() || !g_running.load()) return;
                const bool ok = end == PulseLink::Outcome::Done;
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
    std::optional<AudioSpan> playedSpan() const override
    {
        std::lock_guard lock(m_state->spanLock);
        return m_state->span;
    }

private:
    struct State {
        std::atomic<bool> going{true};   // not stopped
        std::atomic<bool> playing{true};
        mutable std::mutex spanLock;
        std::optional<AudioSpan> span;   // under spanLock, once played out
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
    SoundThread m_thread;
};

}   // namespace

// ---------------------------------------------------------------- SimSound

QString SimSound::sinkName()
{
    // Named for this process: two Corvanes on one server never hear each other.
    static const QString name = QStringLiteral("corvane_sim_%1").arg(QCoreApplication::applicationPid());
    return name;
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
        // of the event loop.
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
    setSinkVolumes(v.muted, v.master * v.left, v.master * v.right, [this, alive = std::weak_ptr<int>(m_alive)] {
        if (alive.expired()) return;
        m_pushRunning = false;
        if (m_pushAgain) pushNow();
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
