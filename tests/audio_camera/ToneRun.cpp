/*
 * Collects pitch readings that fall in a band, per channel, each tagged with the index of the tone
 * playing. toneEnded steps through the tones, left channel first, then right. evaluate counts hits
 * per tone and clears the readings. The calls go in order: begin; then reading at each poll and
 * toneEnded at the end of each tone; then evaluate or abandon.
 */
#include "tests/audio_camera/ToneRun.h"
#include <cmath>

ToneRun::ToneRun(QList<int> tones, Rules rules) : m_tones(std::move(tones)), m_rules(rules) {}

// For example, 1000.9 Hz gives floor(500.95) = 500, so key "1000"; 1001 Hz gives floor(501.0) =
// 501, so key "1002".
QString ToneRun::hitKey(float hz) { return QString::number(int(2.0 * std::floor(double(hz) * 0.5 + 0.5))); }

bool ToneRun::inBand(float hz) const
{
    const double f = double(hz);
    for (const double c : BandCentres)
        if (c - m_rules.tolerantRange <= f && f <= c + m_rules.tolerantRange) return true;
    return false;
}

bool ToneRun::inBand(float hz, float channel) const
{
    if (channel != Left && channel != Right) return false;
    return inBand(hz);
}

void ToneRun::begin()
{
    // With no tones the run never starts, so reading and toneEnded do nothing.
    m_running = !m_tones.isEmpty();
    m_drop = false;
    m_channel = Left;
    m_fileNumber = 0;
    m_maxDb = 0.0f;
    m_left.clear();
    m_right.clear();
}

void ToneRun::abandon()
{
    m_running = false;
    m_left.clear();
    m_right.clear();
    m_fileNumber = 0;
    m_channel = Left;
    m_maxDb = 0.0f;
}

void ToneRun::reading(float hz, float peak)
{
    if (!m_running || m_drop) return;
    // The peak is recorded before the band check, so an out-of-band reading still counts toward
    // the tone's level.
    if (peak > m_maxDb) m_maxDb = peak;
    if (!inBand(hz, m_channel)) return;
    (m_channel == Left ? m_left : m_right).append({hz, m_fileNumber});
}

bool ToneRun::toneEnded(float *peak)
{
    if (peak) *peak = m_maxDb;
    m_maxDb = 0.0f;
    if (!m_running) return false;
    ++m_fileNumber;
    // With 6 tones, the end of the sixth left tone brings fileNumber to 6 and switches to right
    // tone 0. The end of the sixth right tone stops the run and returns false.
    if (m_fileNumber < m_tones.size()) return true;
    if (m_channel == Left) {
        m_channel = Right;
        m_fileNumber = 0;
        return true;
    }
    m_running = false;
    return false;
}

int ToneRun::readingCount(float channel) const { return int((channel == Left ? m_left : m_right).size()); }

ToneRun::Evaluation ToneRun::evaluate()
{
    Evaluation e;
    // Each tone of the set gets a zero entry first, and the hit counts are only raised for those
    // keys, so a map holds one entry per distinct tone.
    const auto judge = [&](const QList<Reading> &readings, const QString &name, QMap<QString, int> &hits) {
        for (const int t : m_tones) hits.insert(QString::number(t), 0);
        for (const Reading &r : readings) {
            const QString key = hitKey(r.hz);
            e.traceLines << name + QStringLiteral(": ") + key;
            // A hit only for the tone that was playing.
            if (key == QString::number(m_tones.value(r.tone, -1))) ++hits[key];
        }
        int enough = 0;
        // Only tones with at least continueHit hits count. By default a channel needs 5 hits on
        // each of at least 4 tones.
        for (const int n : hits)
            if (n >= m_rules.continueHit) ++enough;
        return enough >= m_rules.passFrequencyCount;
    };
    e.leftPassed = judge(m_left, QStringLiteral("LeftFrequencyArray"), e.leftHits);
    e.rightPassed = judge(m_right, QStringLiteral("RightFrequencyArray"), e.rightHits);
    m_left.clear();
    m_right.clear();
    m_running = false;
    return e;
}
