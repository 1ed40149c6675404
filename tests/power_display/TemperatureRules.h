#pragma once
// The temperature item's rules, without a window: which sensor rows are shown,
// which one is the CPU, when the start value is taken, the high-temperature
// guard, and the pass check. The page feeds it one refresh at a time.
#include "tests/common/ItemVerdict.h"
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <optional>

struct SensorRow {
    QString name;
    double value = 0;
};

class TemperatureRules {
public:
    static constexpr double PassRise = 5.0;   // more than this above the start passes
    static constexpr double GuardLimit = 80.0;   // a start value at or above is not tested
    static constexpr int CountdownSeconds = 60;

    explicit TemperatureRules(bool appleSilicon) : m_appleSilicon(appleSilicon) {}

    // What a start or a refresh asks of the page.
    enum class Event { None, GuardFired };

    // A new showing of the page: unarmed, a fresh log; the CPU temperature stays.
    void appear();
    // The test starts (load to be started unless the guard fired).
    Event start();
    // The operator stopped it or the page left.
    void stop() { m_testing = false; }
    bool testing() const { return m_testing; }

    // One refresh: candidate readings (name, value; an invalid or non-number
    // value is a failed read). Returns the rows to show, captures the CPU
    // reading once, and takes a pending start value.
    QList<SensorRow> refresh(const QList<QPair<QString, QVariant>> &candidates, Event *event = nullptr);

    // The pass check of a second: Pass when the CPU is more than 5 °C above
    // the start value (sets the end temperature); None otherwise.
    ItemVerdict check();
    // The countdown ran out: the end temperature is the last reading.
    void timedOut();

    std::optional<double> currentTemperature() const { return m_current; }
    std::optional<double> startTemperature() const { return m_start; }
    bool guardTripped() const { return m_tripped; }
    bool hasPeciCpu() const { return m_hasPeci; }
    // "Start Temperature" / "End Temperature", each only when set.
    QVariantMap testLog() const { return m_log; }
    // The CPU row's name under the current rule.
    QString cpuRowName() const;

    // One CPU reading: the start or the next refresh's row.
    static double roundTo2(double v);

private:
    Event take(double value);

    bool m_appleSilicon;
    bool m_hasPeci = false;
    bool m_testing = false;
    bool m_pending = false;   // started before any CPU reading: the next one is the start
    bool m_tripped = false;
    std::optional<double> m_current;
    std::optional<double> m_start;
    QVariantMap m_log;
};
