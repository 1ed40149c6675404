#pragma once
// The dominant pitch of one buffer of 16-bit mono samples at 44100 Hz:
// Hamming window, zero padding to 32768 points, real FFT (KISS FFT, one plan
// for the detector's life), magnitude spectrum, harmonic summing over the
// divisors 2 and 3, top spike, hertz. Not thread-safe: one caller at a time.
#include <QtGlobal>
#include <cstddef>
#include <vector>

struct kiss_fftr_state;

class PitchDetector {
public:
    static constexpr int FftLength = 32768;
    static constexpr int Bins = 16384;   // examined bins; the Nyquist bin is ignored
    static constexpr int MaxSamples = 16384;   // one capture buffer
    static constexpr double SampleRate = 44100.0;

    PitchDetector();
    ~PitchDetector();
    PitchDetector(const PitchDetector &) = delete;
    PitchDetector &operator=(const PitchDetector &) = delete;

    // Hz of the strongest pitch of byteLength bytes of samples (an odd last
    // byte is ignored, at most MaxSamples samples are read); 0.0 for fewer
    // than two samples. The caller's samples are not changed.
    float getFreqFromBuffer(const qint16 *samples, std::size_t byteLength);

    static double hamming_window(qint16 i, qint16 n);
    // Window, transform and magnitudes of n samples (n <= MaxSamples).
    void performWindow(qint16 *samples, unsigned n) const;
    void performFFT(const qint16 *samples, unsigned n);
    // freq_db_harmonic from freq_db, then the index of its top.
    void addHarmonics();
    quint32 findTopSpike() const;
    static float binToHz(quint32 bin);

    // The spectra of the latest analysis (tests set freq_db directly).
    std::vector<double> &freq_db() { return m_freqDb; }
    const std::vector<double> &freq_db_harmonic() const { return m_harmonic; }

private:
    const std::vector<double> &windowFor(unsigned n);
    void transform(unsigned n);

    kiss_fftr_state *m_plan = nullptr;
    std::vector<float> m_in;
    std::vector<float> m_out;   // interleaved real, imaginary
    std::vector<double> m_freqDb;
    std::vector<double> m_harmonic;
    unsigned m_filled = FftLength;   // in_fft entries that may be non-zero
    std::vector<double> m_window;   // weights for m_windowN samples
    unsigned m_windowN = 0;
};
