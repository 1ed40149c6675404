/*
 * Holds the fan item's state and pass rules without a window. refresh stores each fan's latest
 * percentage and, while testing, takes any start value still missing. start arms the test and
 * takes start values from the last refresh. check then compares current values against start
 * values. When the first fan is at or above GuardPercent as its start value is taken, the guard
 * trips and ends the test. appear resets everything for a showing and arms the one-time copy of
 * the fans' speeds into the log.
 */
#include "tests/power_display/FanCheck.h"
#include <cmath>

// Rounds in float precision to two places; for example, 3.14159 gives 3.14.
double FanCheck::roundTo2(double v) { return double(std::roundf(float(v) * 100.0f) / 100.0f); }

double FanCheck::targetFor(const QString &modelID, const QVariantMap &examConfig)
{
    // Mac mini and iMac need no rise; a zero target switches check to counting checks in which
    // every fan is running.
    if (modelID.contains(QLatin1String("Macmini")) || modelID.contains(QLatin1String("iMac"))) return 0.0;
    const QVariant rule =
        examConfig.value(QStringLiteral("1015")).toMap().value(QStringLiteral("SPEED_DIFFERENT_TARGET"));
    bool ok = false;
    const double t = rule.toDouble(&ok);
    // A missing, non-numeric, infinite or NaN setting falls back to 3 points.
    if (rule.isValid() && ok && std::isfinite(t)) return t;
    return 3.0;
}

void FanCheck::appear()
{
    m_testing = false;
    m_tripped = false;
    m_count = 0;
    m_start.clear();
    m_log.clear();
    m_sendData = true;
}

FanCheck::Event FanCheck::start()
{
    m_testing = true;
    m_tripped = false;
    m_count = 0;
    m_start.clear();
    Event e = Event::None;
    // Start values come from the last refresh. Before any refresh m_current is empty, and the next
    // refresh takes every start value instead.
    for (int i = 0; i < m_current.size(); ++i) {
        m_start.append(std::nullopt);
        // The loop carries on after the guard fires, so the other fans still get their start
        // values logged.
        if (takeStart(i, m_current[i], true) == Event::GuardFired) e = Event::GuardFired;
    }
    return e;
}

FanCheck::Event FanCheck::takeStart(int fan, double value, bool fromStart)
{
    m_start[fan] = value;
    // Only fan 0 is guarded: a first fan at 55 % trips it, while another fan at 80 % does not.
    if (fan == 0 && value >= GuardPercent) {
        m_tripped = true;
        m_testing = false;   // the guard ends the test
        // The start guard marks its start value as tripped; one taken from a
        // later reading keeps the value read.
        m_log.insert(startKey(0), fromStart ? 8888.0 : value);
        return Event::GuardFired;
    }
    m_log.insert(startKey(fan), value);
    return Event::None;
}

FanCheck::Event FanCheck::refresh(const QList<FanReading> &fans)
{
    // The speeds are copied once per showing, and only by a refresh that has fans; an empty
    // refresh leaves the copy for later.
    if (m_sendData && !fans.isEmpty()) {
        for (const FanReading &f : fans) {
            m_log.insert(QStringLiteral("%1 Minimum Speed").arg(f.name), f.minimum);
            m_log.insert(QStringLiteral("%1 Current Speed").arg(f.name), f.current);
            m_log.insert(QStringLiteral("%1 Maximum Speed").arg(f.name), f.maximum);
        }
        m_sendData = false;
    }
    m_current.clear();
    // Percentages are kept even when not testing, so start() has values to take.
    for (const FanReading &f : fans) m_current.append(f.percentage);
    Event e = Event::None;
    if (!m_testing) return e;
    while (m_start.size() < m_current.size()) m_start.append(std::nullopt);
    // The loop stops as soon as the guard ends the test, so later fans are left without a start
    // value.
    for (int i = 0; i < m_current.size() && m_testing; ++i)
        if (!m_start[i] && takeStart(i, m_current[i], false) == Event::GuardFired) e = Event::GuardFired;
    return e;
}

ItemVerdict FanCheck::check(std::optional<int> fanCount)
{
    if (!m_testing) return ItemVerdict::None;
    if (!fanCount) return ItemVerdict::None;   // not read yet: wait for it
    if (*fanCount <= 0) return ItemVerdict::NotAvailable;
    // Every fan that gives a reading is judged (a fan that cannot be read is
    // not in the readings).
    const int judged = int(m_current.size());
    // Waits until there is a reading and every judged fan has a start slot.
    if (judged == 0 || m_start.size() < judged) return ItemVerdict::None;
    if (m_target == 0) {
        for (int i = 0; i < judged; ++i)
            if (!(m_current[i] > 0)) return ItemVerdict::None;
        // With a zero target, each fan must read above 0 % in RunningChecksToPass checks, counted
        // in total rather than in a row; a check with a stopped fan returns before counting.
        return ++m_count >= RunningChecksToPass ? ItemVerdict::Pass : ItemVerdict::None;
    }
    for (int i = 0; i < judged; ++i)
        if (!m_start[i] || !(m_current[i] - *m_start[i] > m_target)) return ItemVerdict::None;
    return ItemVerdict::Pass;
}
