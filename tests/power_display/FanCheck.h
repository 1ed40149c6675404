#pragma once
// The fan item's rules, without a window: the required rise, the start values
// and the start guard, and the pass check. Every fan is judged, however many
// the machine has; the count of fans may become known after the test began.
#include "tests/common/ItemVerdict.h"
#include <QList>
#include <QString>
#include <QVariantMap>
#include <optional>

struct FanReading {
    QString name;
    double minimum = 0, current = 0, maximum = 0;   // rpm
    double percentage = 0;   // of the range above the minimum
};

class FanCheck {
public:
    static constexpr double GuardPercent = 50.0;   // first fan at or above at the start: not tested
    static constexpr int CountdownSeconds = 300;
    static constexpr int RunningChecksToPass = 10;   // zero target: checks with every fan running

    // The required rise in percentage points: 0 for Mac mini and iMac, else
    // the exam configuration's "SPEED_DIFFERENT_TARGET" of "1015", else 3.
    static double targetFor(const QString &modelID, const QVariantMap &examConfig);

    explicit FanCheck(double target) : m_target(target) {}
    double target() const { return m_target; }

    enum class Event { None, GuardFired };

    // A new showing: unarmed, count of running checks 0, a fresh log that the
    // next refresh fills with the fans' speeds.
    void appear();
    Event start();
    void stop() { m_testing = false; }
    bool testing() const { return m_testing; }

    // One refresh with every fan's reading (in the table's order).
    Event refresh(const QList<FanReading> &fans);
    // The pass check of a second. fanCount is the machine's count as known now
    // (nothing while it has not been read): NotAvailable for a known 0.
    ItemVerdict check(std::optional<int> fanCount);

    bool guardTripped() const { return m_tripped; }
    int runningChecks() const { return m_count; }
    QVariantMap testLog() const { return m_log; }
    // Latest percentage of each fan, in order; empty before the first refresh.
    QList<double> currentPercentages() const { return m_current; }
    // The start value of a fan; nothing while it is still to be taken.
    std::optional<double> startValue(int fan) const { return m_start.value(fan); }
    // The next refresh copies the fans' speeds into the log (once per showing).
    bool sendsData() const { return m_sendData; }

    static double roundTo2(double v);

private:
    Event takeStart(int fan, double value, bool fromStart);
    static QString startKey(int fan) { return QStringLiteral("StartSpeed%1").arg(fan + 1); }

    double m_target;
    bool m_testing = false;
    bool m_tripped = false;
    bool m_sendData = false;
    int m_count = 0;
    QList<double> m_current;
    QList<std::optional<double>> m_start;   // per fan; nothing = to be taken
    QVariantMap m_log;
};
