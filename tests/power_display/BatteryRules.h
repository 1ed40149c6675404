#pragma once
// Rules of the battery items, without a window: the facts table and the
// eleven extra facts shared by the health and the manual check, the health
// verdict, and the drain item's precondition and verdict.
#include "tests/common/ItemVerdict.h"
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantList>
#include <optional>

class PFSystemKitBatteryReport;

// The facts as read once, plain values.
struct BatterySnapshot {
    QString serial, model, manufacturer;
    QDateTime manufactureDate;
    qint64 age = 0;
    qint64 cycleCount = -1;
    std::optional<qint64> currentCapacity, maxCapacity, designedCapacity;
    qint64 temperature = 0;   // hundredths of °C
    qint64 voltage = 0;   // mV
    qint64 amperage = 0;   // mA
    double health = 0;   // per cent; NaN when there is none
    double power = 0;   // W

    static BatterySnapshot of(const PFSystemKitBatteryReport &report);
};

namespace BatteryFacts {
struct Row {
    QString titleKey;
    QString value;
};
// The nine rows; `unknown` is what a missing value shows.
QList<Row> tableRows(const BatterySnapshot &b, const QString &unknown);
// current / max x 100, rounded half away from zero; nothing without a
// positive maximum or a current capacity.
std::optional<int> chargeLevel(std::optional<qint64> current, std::optional<qint64> max);
// The eleven {"EXTRA_ID", "RESULT"} records in wire order; a missing number is sent as -1.
QVariantList extras(const BatterySnapshot &b);
}   // namespace BatteryFacts

namespace BatteryHealthRule {
constexpr double HealthPassThreshold = 0.6;
constexpr double CyclePassThreshold = -1.0;   // no cycle limit
// Pass at a health of at least 60 %; a health that is not a number, or no
// full-charge capacity to speak of, fails.
ItemVerdict verdict(const BatterySnapshot &b);
}   // namespace BatteryHealthRule

class BatteryDrainRules {
public:
    static constexpr int TestDuration = 300;
    static constexpr double MinimumBatteryLevel = 80.0;
    static constexpr double PassThreshold = 10.0;

    enum class Precondition { StartLoad, ChargingSheet, MinimumLevelSheet };
    // On battery with more than 80 % charge the load starts.
    static Precondition precondition(std::optional<double> level, bool onExternalPower);
    static std::optional<double> level(std::optional<qint64> current, std::optional<qint64> max);
    // Loss in per cent of the full-charge capacity; nothing when it is not a number.
    static std::optional<double> drop(std::optional<qint64> start, std::optional<qint64> now,
                                      std::optional<qint64> max);

    // The test begins (a sheet may still hold the load back).
    void begin();
    // The load started: the countdown restarts and the next sample is the start.
    void loadStarted();
    bool loadRunning() const { return m_loadRunning; }
    // One sample of a running test; its record is kept for the exam log.
    void sample(const BatterySnapshot &b, const QDateTime &at);
    // The countdown ran out: Pass or Fail with a load that ran; MovedOn when
    // the load never ran (a sheet was never answered), so nothing passes.
    ItemVerdict verdict() const;
    std::optional<qint64> startCapacity() const { return m_startCapacity; }
    QVariantList samples() const { return m_samples; }
    void clearSamples() { m_samples.clear(); }

private:
    bool m_loadRunning = false;
    bool m_initial = false;
    std::optional<qint64> m_startCapacity, m_lastCapacity, m_lastMax;
    QVariantList m_samples;
};
