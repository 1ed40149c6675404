#pragma once
// The rules of a tone run, shared by the microphone-and-speakers and the
// headphone items, without widgets or sound: every tone of the tone set on
// the left channel, then on the right; pitch readings polled meanwhile are
// kept when they fall in one of the six bands; at the end each reading
// rounded to an even whole number of hertz is a hit for the tone that was
// playing when it was taken, if it names that tone; a channel passes with
// enough tones of enough hits.
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <array>

class ToneRun {
public:
    struct Rules {
        int continueHit = 5;   // hits a tone needs
        int passFrequencyCount = 4;   // tones with enough hits a channel needs
        double tolerantRange = 100.0;   // half width of each band, Hz
    };
    static constexpr std::array<double, 6> BandCentres{500.0, 1000.0, 2000.0, 5000.0, 8000.0, 12000.0};
    static constexpr float Left = -1.0f;
    static constexpr float Right = 1.0f;

    ToneRun(QList<int> tones, Rules rules);

    // The reading's key: the nearest even whole number of hertz, halves upward ("1000").
    static QString hitKey(float hz);
    // In one of the six bands, bounds included.
    bool inBand(float hz) const;
    // CheckIfInFreqRange:byChannel: any channel but left and right keeps nothing.
    bool inBand(float hz, float channel) const;

    // A new run: left channel, tone 0, no readings.
    void begin();
    bool running() const { return m_running; }
    float channel() const { return m_channel; }
    int fileNumber() const { return m_fileNumber; }
    int toneCount() const { return int(m_tones.size()); }
    int tone(int index) const { return m_tones.value(index); }
    // The label of the tone playing: 0-5 left, 6-11 right.
    int labelIndex() const { return m_fileNumber + (m_channel == Left ? 0 : 6); }

    // One poll: the pitch and the input's peak level. Readings taken while
    // the run is paused (dropReadings) are not kept.
    void reading(float hz, float peak);
    void setDropReadings(bool drop) { m_drop = drop; }

    // The tone playing ended: its peak level (MaxDB) in *peak; true when
    // another tone follows (fileNumber, channel say which).
    bool toneEnded(float *peak);

    struct Evaluation {
        bool leftPassed = false;
        bool rightPassed = false;
        QMap<QString, int> leftHits;   // tone text -> hits
        QMap<QString, int> rightHits;
        QStringList traceLines;   // "LeftFrequencyArray: <key>" per reading, then the right's
    };
    // Judges the run and clears its readings and counts.
    Evaluation evaluate();
    // Stops the run without judging it.
    void abandon();

    int readingCount(float channel) const;

private:
    struct Reading {
        float hz;
        int tone;
    };
    QList<int> m_tones;
    Rules m_rules;
    bool m_running = false;
    bool m_drop = false;
    float m_channel = Left;
    int m_fileNumber = 0;
    float m_maxDb = 0.0f;
    QList<Reading> m_left;
    QList<Reading> m_right;
};
