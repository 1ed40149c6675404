// The pitch detector beside aubio's pitch methods, on the same generated
// buffers of 16384 samples at 44100 Hz (one capture buffer each):
//   - time per buffer, and how many times faster than real time (0.3715 s);
//   - the hit rate on the test tones (500 ... 12000 Hz) at three levels, clean
//     and with harmonics, hum, noise, a DC offset and all of them at once,
//     under the items' scoring (the reading rounded to an even number of hertz
//     names the tone) and under a +-1 % rule;
//   - false hits: readings that name a test tone (either rule) on silence,
//     noise, hum and tones that are not test tones (twice and three times a
//     test tone among them).
//
// Times are the processor time of the measuring thread, the median of the passes.
//
//   build/bench/corvane_bench_pitch [--repeat N] [--misses]
#include "tests/audio_camera/PitchDetector.h"
#include <QString>
#include <aubio/aubio.h>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int N = PitchDetector::MaxSamples;
constexpr double Rate = 44100.0;
const std::vector<double> Tones{500, 1000, 2000, 5000, 8000, 12000};

struct Buffer {
    std::string label;
    double tone = 0;   // the test tone it carries, 0 for none
    std::vector<qint16> samples;
};

struct Mix {
    double amplitude = 0.0;
    bool harmonics = false, hum = false, noise = false, dc = false;
};

std::vector<qint16> render(double hz, const Mix &m, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<qint16> s(N);
    for (int i = 0; i < N; ++i) {
        const double t = i / Rate;
        double v = hz > 0 ? m.amplitude * std::sin(2 * M_PI * hz * t) : 0.0;
        if (m.harmonics && hz > 0) {
            if (2 * hz < Rate / 2) v += 0.3 * m.amplitude * std::sin(2 * M_PI * 2 * hz * t + 0.5);
            if (3 * hz < Rate / 2) v += 0.15 * m.amplitude * std::sin(2 * M_PI * 3 * hz * t + 1.0);
        }
        if (m.hum) v += 0.02 * std::sin(2 * M_PI * 50 * t) + 0.01 * std::sin(2 * M_PI * 150 * t);
        if (m.noise) v += 0.005 * u(rng);
        if (m.dc) v += 0.02;
        s[i] = qint16(std::lround(std::clamp(v * 32767.0, -32768.0, 32767.0)));
    }
    return s;
}

std::vector<Buffer> toneBuffers()
{
    std::vector<Buffer> out;
    const double levels[] = {0.9, 0.1, 0.01};
    const struct {
        const char *name;
        Mix mix;
    } kinds[] = {
        {"clean", {}},          {"harmonics", {.harmonics = true}},
        {"hum", {.hum = true}}, {"noise", {.noise = true}},
        {"dc", {.dc = true}},   {"all", {.harmonics = true, .hum = true, .noise = true, .dc = true}},
    };
    unsigned seed = 1;
    for (const double f : Tones)
        for (const double a : levels)
            for (const auto &k : kinds) {
                Mix m = k.mix;
                m.amplitude = a;
                out.push_back({std::to_string(int(f)) + " Hz " + k.name, f, render(f, m, seed++)});
            }
    return out;
}

std::vector<Buffer> falseBuffers()
{
    std::vector<Buffer> out;
    unsigned seed = 1000;
    out.push_back({"silence", 0, render(0, {}, seed++)});
    out.push_back({"noise", 0, render(0, {.noise = true}, seed++)});
    {
        Mix loud{.noise = true};
        std::vector<qint16> s = render(0, loud, seed++);
        for (auto &x : s) x = qint16(std::clamp(int(x) * 40, -32768, 32767));   // loud noise
        out.push_back({"loud noise", 0, s});
    }
    out.push_back({"hum", 0, render(0, {.hum = true}, seed++)});
    // Not test tones: twice and three times a test tone where that is none,
    // and tones between the bands, at two levels.
    const std::vector<double> others{1500, 3000, 4000, 6000, 10000, 15000, 16000, 700, 1300, 2600, 3500, 9500};
    for (const double f : others)
        for (const double a : {0.9, 0.05}) {
            out.push_back({std::to_string(int(f)) + " Hz", 0, render(f, {.amplitude = a}, seed++)});
            out.push_back({std::to_string(int(f)) + " Hz +harmonics", 0,
                           render(f, {.amplitude = a, .harmonics = true, .hum = true, .noise = true}, seed++)});
        }
    return out;
}

QString evenKey(float hz) { return QString::number(int(2.0 * std::floor(double(hz) * 0.5 + 0.5))); }
bool scoringHit(float hz, double tone) { return evenKey(hz) == QString::number(int(tone)); }
bool percentHit(float hz, double tone) { return std::fabs(double(hz) - tone) <= 0.01 * tone; }

bool g_misses = false;

using Method = std::function<float(const std::vector<qint16> &)>;

struct Result {
    std::string name;
    double usPerBuffer = 0;
    int scoring = 0, percent = 0, total = 0;
    int falseScoring = 0, falsePercent = 0, falseTotal = 0;
};

Result measure(const std::string &name, const Method &m, const std::vector<Buffer> &tones,
               const std::vector<Buffer> &others, int repeat)
{
    Result r;
    r.name = name;
    for (const Buffer &b : tones) {
        const float f = m(b.samples);
        if (g_misses && !percentHit(f, b.tone))
            std::printf("  %s miss: %s read %.1f Hz\n", name.c_str(), b.label.c_str(), f);
        ++r.total;
        r.scoring += scoringHit(f, b.tone);
        r.percent += percentHit(f, b.tone);
    }
    for (const Buffer &b : others) {
        const float f = m(b.samples);
        ++r.falseTotal;
        bool s = false, p = false;
        for (const double t : Tones) {
            s = s || scoringHit(f, t);
            p = p || percentHit(f, t);
        }
        r.falseScoring += s;
        r.falsePercent += p;
    }
    // Processor time of this thread: what the analysis costs, whatever else the machine runs.
    const auto cpuNow = [] {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return double(ts.tv_sec) * 1e6 + double(ts.tv_nsec) / 1e3;
    };
    // The median of the passes' mean times.
    std::vector<double> passes;
    for (int i = 0; i < repeat; ++i) {
        const double start = cpuNow();
        for (const Buffer &b : tones) {
            volatile float f = m(b.samples);
            (void)f;
        }
        passes.push_back((cpuNow() - start) / double(tones.size()));
    }
    std::sort(passes.begin(), passes.end());
    r.usPerBuffer = passes[passes.size() / 2];
    return r;
}

Method aubioMethod(const char *name)
{
    auto *pitch = new_aubio_pitch(name, N, N, uint_t(Rate));
    aubio_pitch_set_unit(pitch, "Hz");
    aubio_pitch_set_silence(pitch, -90.0f);
    auto *in = new_fvec(N);
    auto *out = new_fvec(1);
    // Kept for the program's life.
    return [pitch, in, out](const std::vector<qint16> &s) {
        for (int i = 0; i < N; ++i) in->data[i] = smpl_t(s[i]) / 32768.0f;
        aubio_pitch_do(pitch, in, out);
        return float(out->data[0]);
    };
}

}   // namespace

int main(int argc, char **argv)
{
    int repeat = 5;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--repeat") == 0) repeat = std::max(1, std::atoi(argv[i + 1]));
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--misses") == 0) g_misses = true;
    const std::vector<Buffer> tones = toneBuffers();
    const std::vector<Buffer> others = falseBuffers();

    PitchDetector detector;
    std::vector<Result> results;
    results.push_back(measure(
        "corvane", [&](const std::vector<qint16> &s) { return detector.getFreqFromBuffer(s.data(), s.size() * 2); },
        tones, others, repeat));
    for (const char *m : {"yinfft", "yin", "mcomb", "fcomb", "schmitt", "specacf"})
        results.push_back(measure(std::string("aubio ") + m, aubioMethod(m), tones, others, repeat));

    const double bufferUs = N / Rate * 1e6;
    std::printf("%zu tone buffers (6 tones x 3 levels x 6 mixes), %zu other buffers, median of %d timed passes\n",
                tones.size(), others.size(), repeat);
    std::printf("%-15s %12s %10s %14s %12s %16s %14s\n", "method", "cpu us/buf", "x realtime", "hits (scoring)",
                "hits (1 %)", "false (scoring)", "false (1 %)");
    for (const Result &r : results)
        std::printf("%-15s %12.1f %10.0f %8d/%-5d %6d/%-5d %10d/%-5d %8d/%-5d\n", r.name.c_str(), r.usPerBuffer,
                    bufferUs / r.usPerBuffer, r.scoring, r.total, r.percent, r.total, r.falseScoring, r.falseTotal,
                    r.falsePercent, r.falseTotal);
    return 0;
}
