#pragma once
// The measuring half of the temperature and fan pages, without a window: each
// second's readings through the rules, the chart windows, the CPU usage
// sample and the CPU load. The page binds its table and charts to these and
// leaves the life cycle to its session.
#include "tests/power_display/BatteryRules.h"
#include "tests/power_display/FanCheck.h"
#include "tests/power_display/SensorChart.h"
#include "tests/power_display/TemperatureRules.h"
#include <QObject>
#include <memory>

class SMCInterface;

class TemperatureMeasurement : public QObject {
    Q_OBJECT
public:
    explicit TemperatureMeasurement(bool appleSilicon, QObject *parent = nullptr);
    ~TemperatureMeasurement() override;

    TemperatureRules &rules() { return m_rules; }
    const QList<SensorRow> &rows() const { return m_rows; }
    const RollingWindow &cpuTemp() const { return m_cpuTemp; }
    const RollingWindow &cpuUsage() const { return m_cpuUsage; }

    void appear() { m_rules.appear(); }
    // The test starts: the load runs unless the guard fired at once.
    void start();
    // The test ends or the page leaves: the load stops (never waited for).
    void stop();
    // One second: the sensor rows, the CPU reading, a usage sample on its way.
    void refresh();
    // The pass check of a second.
    ItemVerdict check() { return m_rules.check(); }

signals:
    void rowsChanged();
    void temperatureChanged();
    void usageChanged();
    // The start value is 80 °C or more: the test is over, the load stopped.
    void guardFired();

private:
    void onGuard();
    TemperatureRules m_rules;
    std::unique_ptr<SMCInterface> m_smc;
    bool m_appleSilicon;
    QList<SensorRow> m_rows;
    RollingWindow m_cpuTemp, m_cpuUsage;
};

class FanMeasurement : public QObject {
    Q_OBJECT
public:
    explicit FanMeasurement(double target, QObject *parent = nullptr);

    FanCheck &rules() { return m_rules; }
    const QList<FanReading> &fans() const { return m_fans; }
    const RollingWindow &fanSpeed(int fan) const { return fan == 0 ? m_fan0 : m_fan1; }

    void appear() { m_rules.appear(); }
    void start();
    void stop();
    void refresh();
    ItemVerdict check();

signals:
    void fansChanged();
    void guardFired();

private:
    void onGuard();
    FanCheck m_rules;
    QList<FanReading> m_fans;
    RollingWindow m_fan0, m_fan1;
};

class PFSystemKitBatteryReport;

// The measuring half of the battery drain page: the battery read afresh on
// each showing and at every sample, the precondition, the load.
class BatteryDrainMeasurement : public QObject {
    Q_OBJECT
public:
    explicit BatteryDrainMeasurement(QObject *parent = nullptr);
    ~BatteryDrainMeasurement() override;

    BatteryDrainRules &rules() { return m_rules; }
    // The battery as last read; nothing on a machine without one.
    std::optional<BatterySnapshot> battery() const;

    // A new showing: the battery is read again.
    void appear();
    // The test begins: samples are taken from now on; the precondition decides the load.
    BatteryDrainRules::Precondition begin();
    // The precondition again (after the charging sheet's OK).
    BatteryDrainRules::Precondition precondition() const;
    void startLoad();
    void stop();
    // One sample (every 3 s while testing).
    void sample();

signals:
    void sampled();

private:
    BatteryDrainRules m_rules;
    std::unique_ptr<PFSystemKitBatteryReport> m_report;
};
