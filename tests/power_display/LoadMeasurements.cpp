#include "tests/power_display/LoadMeasurements.h"
#include "core/base/CpuUsageMeter.h"
#include "core/base/LoadProcesses.h"
#include "core/base/ZevLogSender.h"
#include "hardware/PFSystemKitBatteryReport.h"
#include "hardware/SMCInterface.h"
#include "tests/power_display/SensorReadings.h"
#include <algorithm>

namespace {
void log(const QString &text, unsigned level) { ZevLogSender::sharedInstance().addLog(text, LogLevel(level)); }
}   // namespace

// ------------------------------------------------------------ temperature

TemperatureMeasurement::TemperatureMeasurement(bool appleSilicon, QObject *parent)
    : QObject(parent),
      m_rules(appleSilicon),
      m_smc(SMCInterface::create()),
      m_appleSilicon(appleSilicon)
{
}

TemperatureMeasurement::~TemperatureMeasurement() = default;

void TemperatureMeasurement::start()
{
    if (m_rules.start() == TemperatureRules::Event::GuardFired) {
        onGuard();
        return;
    }
    log(QStringLiteral("Start Stress Cpu"), LogLevelTrace);
    LoadProcesses::shared().startLoad();
}

void TemperatureMeasurement::stop()
{
    m_rules.stop();
    LoadProcesses::shared().stopAll();
}

void TemperatureMeasurement::onGuard()
{
    LoadProcesses::shared().stopAll();
    emit guardFired();
}

void TemperatureMeasurement::refresh()
{
    // The sensors are read once per refresh; the table only shows the rows.
    TemperatureRules::Event event;
    m_rows = m_rules.refresh(SensorReadings::temperatures(m_appleSilicon, m_smc.get()), &event);
    // No CPU row in this refresh: the chart stands still.
    const QString cpu = m_rules.cpuRowName();
    if (std::any_of(m_rows.cbegin(), m_rows.cend(), [&cpu](const SensorRow &r) { return r.name == cpu; })) {
        m_cpuTemp.push(*m_rules.currentTemperature());
        emit temperatureChanged();
    }
    emit rowsChanged();
    CpuUsageMeter::sample(this, [this](std::optional<double> usage) {
        // A sample that gives no usage adds no point rather than a wrong one.
        if (!usage) return;
        m_cpuUsage.push(*usage);
        emit usageChanged();
    });
    if (event == TemperatureRules::Event::GuardFired) onGuard();
    if (m_rules.testing())
        log(QStringLiteral("CPU Current Temp = %1").arg(m_rules.currentTemperature().value_or(0)), LogLevelTrace);
}

// ------------------------------------------------------------ fans

FanMeasurement::FanMeasurement(double target, QObject *parent) : QObject(parent), m_rules(target) {}

void FanMeasurement::start()
{
    if (m_rules.start() == FanCheck::Event::GuardFired) {
        onGuard();
        return;
    }
    log(QStringLiteral("Start Stress Cpu"), LogLevelTrace);
    LoadProcesses::shared().startLoad();
}

void FanMeasurement::stop()
{
    m_rules.stop();
    LoadProcesses::shared().stopAll();
}

void FanMeasurement::onGuard()
{
    LoadProcesses::shared().stopAll();
    emit guardFired();
}

void FanMeasurement::refresh()
{
    m_fans = SensorReadings::fans();
    const FanCheck::Event event = m_rules.refresh(m_fans);
    if (m_fans.size() > 0) m_fan0.push(FanCheck::roundTo2(m_fans[0].percentage));
    if (m_fans.size() > 1) m_fan1.push(FanCheck::roundTo2(m_fans[1].percentage));
    emit fansChanged();
    if (event == FanCheck::Event::GuardFired) onGuard();
}

ItemVerdict FanMeasurement::check()
{
    const ItemVerdict v = m_rules.check(SensorReadings::knownFanCount());
    if (v == ItemVerdict::Pass) log(QStringLiteral("Fan Speed Increased by %1%").arg(m_rules.target()), LogLevelTrace);
    return v;
}

// ------------------------------------------------------------ battery drain

BatteryDrainMeasurement::BatteryDrainMeasurement(QObject *parent) : QObject(parent) {}

BatteryDrainMeasurement::~BatteryDrainMeasurement() = default;

std::optional<BatterySnapshot> BatteryDrainMeasurement::battery() const
{
    if (!m_report) return std::nullopt;
    return BatterySnapshot::of(*m_report);
}

void BatteryDrainMeasurement::appear() { m_report = PFSystemKitBatteryReport::initWithMasterPort(0); }

BatteryDrainRules::Precondition BatteryDrainMeasurement::begin()
{
    m_rules.begin();
    m_rules.clearSamples();
    return precondition();
}

BatteryDrainRules::Precondition BatteryDrainMeasurement::precondition() const
{
    if (!m_report) return BatteryDrainRules::Precondition::MinimumLevelSheet;
    return BatteryDrainRules::precondition(
        BatteryDrainRules::level(m_report->currentCapacity(), m_report->maxCapacity()), m_report->isACConnected());
}

void BatteryDrainMeasurement::startLoad()
{
    m_rules.loadStarted();
    log(QStringLiteral("Battery Test Start Stressing Cpu"), LogLevelTrace);
    LoadProcesses::shared().startLoad();
}

void BatteryDrainMeasurement::stop() { LoadProcesses::shared().stopAll(); }

void BatteryDrainMeasurement::sample()
{
    if (!m_report) return;
    m_report->update();
    const BatterySnapshot b = BatterySnapshot::of(*m_report);
    const bool first = !m_rules.startCapacity() && m_rules.loadRunning();
    m_rules.sample(b, QDateTime::currentDateTime());
    if (first && m_rules.startCapacity())
        log(QStringLiteral("Battery Test Start Capacity: %1").arg(*m_rules.startCapacity()), LogLevelInfo);
    log(QStringLiteral("Capacity: %1 mAh\nCurrent: %2 mA\nVoltage: %3 mV\nTemperature: %4°C")
            .arg(b.currentCapacity.value_or(0))
            .arg(b.amperage)
            .arg(b.voltage)
            .arg(double(b.temperature) / 100.0, 0, 'f', 2),
        LogLevelInfo);
    emit sampled();
}
