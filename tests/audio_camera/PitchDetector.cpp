#include "tests/audio_camera/PitchDetector.h"
#include <kiss_fftr.h>
#include <algorithm>
#include <cmath>
#include <cstring>

PitchDetector::PitchDetector()
    : m_plan(kiss_fftr_alloc(FftLength, 0, nullptr, nullptr)),
      m_in(FftLength, 0.0f),
      m_out(2 * (FftLength / 2 + 1), 0.0f),
      m_freqDb(Bins, 0.0),
      m_harmonic(Bins, 0.0)
{
}

PitchDetector::~PitchDetector() { kiss_fftr_free(m_plan); }

double PitchDetector::hamming_window(qint16 i, qint16 n)
{
    // The angle constant is written to ten digits, as the detector has always had it.
    return 0.54 + (-0.46) * std::cos(double(i) * (6.283185308 / double(n - 1)));
}

const std::vector<double> &PitchDetector::windowFor(unsigned n)
{
    if (n != m_windowN) {
        m_window.resize(n);
        for (unsigned i = 0; i < n; ++i) m_window[i] = hamming_window(qint16(i), qint16(n));
        m_windowN = n;
    }
    return m_window;
}

void PitchDetector::performWindow(qint16 *samples, unsigned n) const
{
    for (unsigned i = 0; i < n; ++i)
        samples[i] = qint16(int(double(samples[i]) * hamming_window(qint16(i), qint16(n))));
}

void PitchDetector::performFFT(const qint16 *samples, unsigned n)
{
    for (unsigned i = 0; i < n; ++i) m_in[i] = float(samples[i]);
    transform(n);
}

// in_fft holds n samples; the rest of it is zeroed here (only what an earlier,
// longer buffer left), then the transform and the magnitudes.
void PitchDetector::transform(unsigned n)
{
    if (m_filled > n) std::fill(m_in.begin() + n, m_in.begin() + m_filled, 0.0f);
    m_filled = n;
    kiss_fftr(m_plan, m_in.data(), reinterpret_cast<kiss_fft_cpx *>(m_out.data()));
    const float *out = m_out.data();
    double *mag = m_freqDb.data();
    for (int k = 0; k < Bins; ++k) {
        const double r = out[2 * k], im = out[2 * k + 1];
        mag[k] = std::sqrt(im * im + r * r) * 0.00006103515625;
    }
}

// Each entry is lifted by the largest magnitude among the bins that round to
// it when divided by 2, and by 3 (its second and third harmonics). A lift is
// at most the entry's own magnitude: an entry with no energy of its own (the
// half or third of a pure tone) gains nothing, so a loud pure tone does not
// read as its half or third. DC (bin 0) neither lifts nor is lifted.
void PitchDetector::addHarmonics()
{
    m_harmonic = m_freqDb;
    const double *x = m_freqDb.data();
    // Divisor 2: entry k gathers bins 2k-1 and 2k; divisor 3: bins 3k-1 to 3k+1
    // (the bins that round to k when divided), within the examined bins.
    for (int k = 1; 2 * k - 1 < Bins; ++k) {
        const double m = 2 * k < Bins ? std::max(x[2 * k - 1], x[2 * k]) : x[2 * k - 1];
        m_harmonic[k] += std::min(m, x[k]);
    }
    for (int k = 1; 3 * k - 1 < Bins; ++k) {
        double m = x[3 * k - 1];
        if (3 * k < Bins) m = std::max(m, x[3 * k]);
        if (3 * k + 1 < Bins) m = std::max(m, x[3 * k + 1]);
        m_harmonic[k] += std::min(m, x[k]);
    }
}

quint32 PitchDetector::findTopSpike() const
{
    double best = 0.0;
    quint32 index = 0;
    for (int k = 0; k < Bins; ++k) {
        if (m_harmonic[k] > best) {
            best = m_harmonic[k];
            index = quint32(k);
        }
    }
    return index;
}

float PitchDetector::binToHz(quint32 bin) { return float(double(float(bin)) * SampleRate * 0.000030517578125); }

float PitchDetector::getFreqFromBuffer(const qint16 *samples, std::size_t byteLength)
{
    // Whole samples, never more than one capture buffer.
    const unsigned n = unsigned(std::min<std::size_t>(byteLength >> 1, MaxSamples));
    if (n < 2 || !samples) return 0.0f;   // a window needs two samples
    // The buffer's mean (a DC offset of the input) is taken out first: it is
    // no pitch, and left in, its window leaks into the lowest bins.
    long long sum = 0;
    for (unsigned i = 0; i < n; ++i) sum += samples[i];
    const double mean = double(sum) / double(n);
    const std::vector<double> &w = windowFor(n);
    for (unsigned i = 0; i < n; ++i)
        m_in[i] = float(qint16(std::clamp(int((double(samples[i]) - mean) * w[i]), -32768, 32767)));
    transform(n);
    addHarmonics();
    return binToHz(findTopSpike());
}
