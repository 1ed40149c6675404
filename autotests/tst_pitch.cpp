// The pitch detector and the audio capture's store, without sound.
#include "tests/audio_camera/PitchDetector.h"
#include "tests/audio_camera/SCListener.h"
#include "tests/audio_camera/ToneRun.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace {
std::vector<qint16> tone(double hz, double amplitude, int n = PitchDetector::MaxSamples, double dc = 0.0)
{
    std::vector<qint16> s(n);
    for (int i = 0; i < n; ++i)
        s[i] = qint16(std::lround(
            std::clamp(32767.0 * (amplitude * std::sin(2.0 * M_PI * hz * i / 44100.0) + dc), -32768.0, 32767.0)));
    return s;
}
float pitch(PitchDetector &d, const std::vector<qint16> &s) { return d.getFreqFromBuffer(s.data(), s.size() * 2); }
}   // namespace

TEST(PitchDetector, BinsTurnIntoHertz)
{
    EXPECT_EQ(PitchDetector::binToHz(743), 999.9481201171875f);
    EXPECT_EQ(PitchDetector::binToHz(744), 1001.2939453125f);
    EXPECT_EQ(PitchDetector::binToHz(372), 500.64697265625f);
    EXPECT_EQ(PitchDetector::binToHz(0), 0.0f);
}

// Every test tone, quiet to full scale, reads as itself under the items'
// scoring; at full scale the old harmonic sum read 1000 Hz as about 500.
TEST(PitchDetector, TestTonesReadAsThemselvesAtEveryLevel)
{
    PitchDetector d;
    for (const double hz : ToneRun::BandCentres)
        for (const double a : {1.0, 0.5, 0.05, 0.005}) {
            const float f = pitch(d, tone(hz, a));
            EXPECT_EQ(ToneRun::hitKey(f), QString::number(int(hz))) << hz << " Hz at " << a << " read " << f;
        }
}

// The harmonic sum of the old detector tied a bin with its half; which won
// depended on the fraction of the peak's magnitude.
TEST(PitchDetector, APureToneIsNotReadAsItsHalfOrThird)
{
    PitchDetector d;
    for (const double top : {2700.5, 2700.1, 2700.0}) {
        std::fill(d.freq_db().begin(), d.freq_db().end(), 0.0);
        d.freq_db()[743] = top;
        d.freq_db()[372] = 0.2;
        d.freq_db()[248] = 0.1;
        d.addHarmonics();
        EXPECT_EQ(d.findTopSpike(), 743u) << top;
        EXPECT_EQ(PitchDetector::binToHz(d.findTopSpike()), 999.9481201171875f);
    }
    // A tone with its second and third harmonics still reads as its fundamental.
    std::fill(d.freq_db().begin(), d.freq_db().end(), 0.0);
    d.freq_db()[743] = 100.0;
    d.freq_db()[1486] = 60.0;
    d.freq_db()[2229] = 40.0;
    d.addHarmonics();
    EXPECT_EQ(d.findTopSpike(), 743u);
    EXPECT_DOUBLE_EQ(d.freq_db_harmonic()[743], 200.0);
}

TEST(PitchDetector, DcIsCountedOnceAndTiesKeepTheLowerBin)
{
    PitchDetector d;
    // An offset of the input five times the tone's amplitude is no pitch.
    EXPECT_EQ(ToneRun::hitKey(pitch(d, tone(1000.0, 0.01, PitchDetector::MaxSamples, 0.05))), "1000");
    std::fill(d.freq_db().begin(), d.freq_db().end(), 0.0);
    d.freq_db()[0] = 50.0;
    d.freq_db()[1] = 10.0;
    d.addHarmonics();
    EXPECT_DOUBLE_EQ(d.freq_db_harmonic()[0], 50.0);
    std::fill(d.freq_db().begin(), d.freq_db().end(), 0.0);
    d.freq_db()[9000] = 7.0;
    d.freq_db()[10000] = 7.0;
    d.addHarmonics();
    EXPECT_EQ(d.findTopSpike(), 9000u);
    std::fill(d.freq_db().begin(), d.freq_db().end(), 0.0);
    d.addHarmonics();
    EXPECT_EQ(d.findTopSpike(), 0u);   // silence
}

// Lengths of 0 to 3 bytes, an odd length, and more than one capture buffer.
TEST(PitchDetector, LengthsOutsideOneBufferAreHandledInsideIt)
{
    PitchDetector d;
    const std::vector<qint16> loud = tone(1000.0, 0.5, 4);
    for (const std::size_t bytes : {0, 1, 2, 3}) EXPECT_EQ(d.getFreqFromBuffer(loud.data(), bytes), 0.0f) << bytes;
    EXPECT_EQ(d.getFreqFromBuffer(nullptr, 100), 0.0f);
    const std::vector<qint16> silent(PitchDetector::MaxSamples, 0);
    EXPECT_EQ(pitch(d, silent), 0.0f);
    // Beyond the first 16384 samples lies another tone: it is never read.
    std::vector<qint16> longer = tone(2000.0, 0.5, PitchDetector::MaxSamples);
    const std::vector<qint16> tail = tone(5000.0, 1.0, 8000);
    longer.insert(longer.end(), tail.begin(), tail.end());
    EXPECT_EQ(ToneRun::hitKey(d.getFreqFromBuffer(longer.data(), longer.size() * 2)), "2000");
    // The caller's samples are left as they were.
    const std::vector<qint16> before = longer;
    d.getFreqFromBuffer(longer.data(), longer.size() * 2);
    EXPECT_EQ(longer, before);
}

// The listener's store: nothing before the first buffer, a longer buffer cut
// to one, and nothing left over after stop for the next page.
TEST(SCListener, StoreKeepsOneBufferAndForgetsItAtStop)
{
    SCListener &l = SCListener::sharedListener();
    EXPECT_EQ(&l, &SCListener::sharedListener());
    l.stop();
    EXPECT_EQ(l.frequency(), 0.0f);
    EXPECT_FALSE(l.isListening());
    EXPECT_EQ(l.peakPower(), 0.0f);
    EXPECT_EQ(l.averagePower(), 0.0f);
    std::vector<qint16> big = tone(1000.0, 0.5, 20000);
    l.setAudioBuffer(big.data(), big.size() * 2);
    EXPECT_EQ(l.storedBytes(), 32768u);
    EXPECT_EQ(ToneRun::hitKey(l.frequency()), "1000");
    l.stop();
    EXPECT_EQ(l.storedBytes(), 0u);
    EXPECT_EQ(l.frequency(), 0.0f);
}

// The capture thread stores while the main thread reads: every reading is
// of one whole buffer, never a mix.
TEST(SCListener, ReadingsWhileAnotherThreadStoresAreOfWholeBuffers)
{
    SCListener &l = SCListener::sharedListener();
    l.stop();
    const std::vector<qint16> a = tone(1000.0, 0.5), b = tone(5000.0, 0.5);
    l.setAudioBuffer(a.data(), a.size() * 2);   // a buffer is stored before the first reading
    std::atomic<bool> done{false};
    std::thread capture([&] {
        for (int i = 0; !done.load(); ++i) {
            const auto &s = (i % 2) ? a : b;
            l.setAudioBuffer(s.data(), s.size() * 2);
        }
    });
    for (int i = 0; i < 40; ++i) {
        const QString k = ToneRun::hitKey(l.frequency());
        EXPECT_TRUE(k == "1000" || k == "5000") << k.toStdString();
    }
    done.store(true);
    capture.join();
    l.stop();
}
