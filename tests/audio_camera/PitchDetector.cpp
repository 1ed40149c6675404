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
      m_harmonic(Bins, 0.0),
      m_samples(MaxSamples, 0)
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
    std::fill(m_in.begin(), m_in.end(), 0.0f);
    for (unsigned i = 0; i < n; ++i) m_in[i] = float(samples[i]);
    kiss_fftr(m_plan, m_in.data(), reinterpret_cast<kiss_fft_cpx *>(m_out.data()));
    for (int k = 0; k < Bins; ++k) {
        const double r = m_out[2 * k], im = m_out[2 * k + 1];
        m_freqDb[k] = std::sqrt(im * im + r * r) * 0.00006103515625;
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
    for (const double a : {2.0, 3.0}) {
        double m = 0.0;
        long group = std::lround(1.0 / a);
        for (int j = 1; j < Bins; ++j) {
            m = std::max(m_freqDb[j], m);
            const long next = j + 1 < Bins ? std::lround(double(j + 1) / a) : -1;
            if (next != group) {
                if (group >= 1) m_harmonic[group] += std::min(m, m_freqDb[group]);
                m = 0.0;
                group = next;
            }
        }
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
    std::memcpy(m_samples.data(), samples, n * sizeof(qint16));
    const std::vector<double> &w = windowFor(n);
    for (unsigned i = 0; i < n; ++i) m_samples[i] = qint16(int(double(m_samples[i]) * w[i]));
    performFFT(m_samples.data(), n);
    addHarmonics();
    return binToHz(findTopSpike());
}
