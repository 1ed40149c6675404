/*
 * Holds the temperature item's state. start arms the test and takes the CPU reading as the start
 * value, or marks the start as pending until refresh sees a reading. take applies the
 * high-temperature guard, and check compares later readings against the start value. The CPU
 * reading survives appear, so a restart can take its start value at once.
 */
#include "tests/power_display/TemperatureRules.h"
#include <cmath>

// Rounds to hundredths: 45.678 becomes 4567.8, rounds to 4568 and gives 45.68.
double TemperatureRules::roundTo2(double v) { return std::round(v * 100.0) / 100.0; }

QString TemperatureRules::cpuRowName() const
{
    // Once any refresh has seen a "PECI CPU" row, that row is the CPU row on every model, because
    // m_hasPeci is never cleared.
    if (m_hasPeci) return QStringLiteral("PECI CPU");
    return m_appleSilicon ? QStringLiteral("Tc0a") : QStringLiteral("CPU Core 1");
}

void TemperatureRules::appear()
{
    m_testing = false;
    m_pending = false;
    m_tripped = false;
    m_start.reset();
    m_log.clear();
}

TemperatureRules::Event TemperatureRules::start()
{
    m_testing = true;
    m_tripped = false;
    m_start.reset();
    // Only the end value is dropped here, since take overwrites the start value.
    m_log.remove(QStringLiteral("End Temperature"));
    if (!m_current) {
        m_pending = true;
        return Event::None;
    }
    return take(*m_current);
}

TemperatureRules::Event TemperatureRules::take(double value)
{
    m_pending = false;
    m_start = value;
    m_log.insert(QStringLiteral("Start Temperature"), value);
    if (value >= GuardLimit) {
        m_tripped = true;
        m_testing = false;   // the guard ends the test: nothing more to pass
        return Event::GuardFired;
    }
    return Event::None;
}

QList<SensorRow> TemperatureRules::refresh(const QList<QPair<QString, QVariant>> &candidates, Event *event)
{
    if (event) *event = Event::None;
    QList<SensorRow> rows;
    for (const auto &[name, value] : candidates) {
        // This is set before cpuRowName is read below, so a PECI row counts in the same refresh
        // that first shows it.
        if (name == QLatin1String("PECI CPU")) m_hasPeci = true;
        bool ok = false;
        const double v = value.toDouble(&ok);
        // Byte arrays and non-finite numbers count as failed reads. Only readings strictly between
        // 0 and 100 become rows.
        const bool number = ok && value.isValid() && value.typeId() != QMetaType::QByteArray && std::isfinite(v);
        if (number && v > 0 && v < 100) rows.append({name, v});
    }
    const QString cpu = cpuRowName();
    for (const SensorRow &r : rows) {
        if (r.name != cpu) continue;
        // Only the first row with the CPU's name is used.
        m_current = roundTo2(r.value);
        if (m_testing && m_pending) {
            const Event e = take(*m_current);
            if (event) *event = e;
        }
        break;
    }
    return rows;
}

ItemVerdict TemperatureRules::check()
{
    if (!m_testing || !m_start || !m_current) return ItemVerdict::None;
    // The rise must exceed 5 °C: a start of 40.00 with a current reading of 45.00 gives None,
    // while 45.01 passes.
    if (*m_current - *m_start > PassRise) {
        m_log.insert(QStringLiteral("End Temperature"), *m_current);
        return ItemVerdict::Pass;
    }
    return ItemVerdict::None;
}

void TemperatureRules::timedOut()
{
    if (m_current) m_log.insert(QStringLiteral("End Temperature"), *m_current);
}
