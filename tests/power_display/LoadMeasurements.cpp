/*
 * Drives the measuring side of the temperature, fan and battery drain items without any widgets.
 * Each start asks its rules first and starts the shared CPU load unless they report that the guard
 * fired; onGuard and stop both stop every load process. Each refresh reads the sensors once, feeds
 * the rules, pushes the chart windows and emits change signals for the panels, acting on a guard
 * event only after those signals. The battery measurement keeps one report, replaced on each
 * appear and updated at each sample.
 */
#include "tests/power_display/LoadMeasurements.h"
#include "core/base/AppDelegate.h"
#include "core/base/CpuUsageMeter.h"
#include "core/base/LoadProcesses.h"
#include "core/base/ZevLogSender.h"
#include "hardware/PFSystemKitBatteryReport.h"
#include "hardware/SMCInterface.h"
#include "tests/power_display/SensorReadings.h"
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

namespace {
void log(const QString &text, unsigned level) { ZevLogSender::sharedInstance().addLog(text, LogLevel(level)); }

// Up to 15 significant digits in the shortest form, so 37.5 prints as "37.5" without trailing
// zeros.
QString number(double v) { return QString::number(v, 'g', 15); }

// The CPU temperature for the fan's trace lines: the PECI reading, else the first core's.
double peciCpuTemperature()
{
    const double peci = SMCReadTemperatureOfKey(QStringLiteral("TCXC"));
    // A reading of 0 or below counts as missing. The fallback is logged as an error at every call,
    // and while testing that means every fan line.
    if (peci > 0) return peci;
    log(QStringLiteral("No Peci Cpu, use cpu core 1 (TC1C) temperature instead"), LogLevelError);
    return SMCReadTemperatureOfKey(QStringLiteral("TC1C"));
}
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
    // A guard at start means the load is never started. onGuard still stops all load processes and
    // emits guardFired.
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
    // The CPU row's name comes from the rules. The current temperature is pushed only when this
    // refresh produced that row.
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
    // The guard is handled after the panels got their signals, so the reading that fired it is
    // still shown.
    if (event == TemperatureRules::Event::GuardFired) onGuard();
    if (m_rules.testing())
        log(QStringLiteral("CPU Current Temp = %1").arg(m_rules.currentTemperature().value_or(0)), LogLevelTrace);
}

// ------------------------------------------------------------ fans

FanMeasurement::FanMeasurement(double target, QObject *parent) : QObject(parent), m_rules(target) {}

void FanMeasurement::start()
{
    // Start values are logged for both fans before the guard check, so they appear even when the
    // guard ends the test at once.
    const FanCheck::Event event = m_rules.start();
    for (int fan = 0; fan < 2; ++fan)
        if (const std::optional<double> s = m_rules.startValue(fan))
            log(QStringLiteral("startSpeed%1 = %2%").arg(fan + 1).arg(number(*s)), LogLevelInfo);
    if (event == FanCheck::Event::GuardFired) {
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
    if (m_rules.sendsData() && !m_fans.isEmpty())
        log(QStringLiteral("FanDict: %1")
                .arg(QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(AppDelegate::shared().FanDict))
                                           .toJson(QJsonDocument::Compact))),
            LogLevelInfo);
    // testing and before[] are read before the rules' refresh. So the refresh that ends a test
    // still logs its rows, and a start value first taken by this refresh is logged here once.
    const bool testing = m_rules.testing();
    const std::optional<double> before[2] = {m_rules.startValue(0), m_rules.startValue(1)};
    const FanCheck::Event event = m_rules.refresh(m_fans);
    if (testing) {
        // What the table's cells log while the item tests: every row's speed
        // under the first fan's name, the second fan's once more, and a start
        // value taken from this refresh.
        for (const FanReading &f : m_fans)
            log(QStringLiteral("Fan1 current speed: %1 (%2%)\nPECI CPU Temp: %3")
                    .arg(number(f.current), number(f.percentage), number(peciCpuTemperature())),
                LogLevelInfo);
        if (!before[0] && m_rules.startValue(0))
            log(QStringLiteral("startSpeed1 = %1%").arg(number(*m_rules.startValue(0))), LogLevelInfo);
        // With one fan, only the loop's lines and startSpeed1 are logged.
        if (m_fans.size() > 1) {
            if (!before[1] && m_rules.startValue(1))
                log(QStringLiteral("StartSpeed2 = %1%").arg(number(*m_rules.startValue(1))), LogLevelInfo);
            log(QStringLiteral("Fan2 current speed: %1 (%2%)\nPECI CPU Temp: %3")
                    .arg(number(m_fans[1].current), number(m_fans[1].percentage), number(peciCpuTemperature())),
                LogLevelInfo);
        }
    }
    // Chart points are rounded to two decimals. On a one-fan machine the second window gets no
    // point.
    if (m_fans.size() > 0) m_fan0.push(FanCheck::roundTo2(m_fans[0].percentage));
    if (m_fans.size() > 1) m_fan1.push(FanCheck::roundTo2(m_fans[1].percentage));
    emit fansChanged();
    if (event == FanCheck::Event::GuardFired) onGuard();
}

ItemVerdict FanMeasurement::check()
{
    // The rules decide with the known fan count from SensorReadings, not with the size of the last
    // reading.
    const ItemVerdict v = m_rules.check(SensorReadings::knownFanCount());
    if (v == ItemVerdict::Pass) {
        // A target of 0 means the ten-checks rule, so the message differs. A target of 20 logs
        // "Fan Speed Increased by 20.000000%".
        if (m_rules.target() == 0) log(QStringLiteral("Fan Speed > 0% for 10 times"), LogLevelTrace);
        else log(QString::asprintf("Fan Speed Increased by %f%%", m_rules.target()), LogLevelTrace);
    }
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

// Each showing replaces the report, so battery() and precondition use a fresh reading. If no
// report is made, every later call takes its no-report path.
void BatteryDrainMeasurement::appear() { m_report = PFSystemKitBatteryReport::initWithMasterPort(0); }

BatteryDrainRules::Precondition BatteryDrainMeasurement::begin()
{
    m_rules.begin();
    // Samples from an earlier run are cleared before the precondition is judged.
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
    // With no battery, nothing is sampled and sampled is not emitted.
    if (!m_report) return;
    m_report->update();
    const BatterySnapshot b = BatterySnapshot::of(*m_report);
    // first is true only while there is no start capacity yet and the load runs, so the start
    // capacity is logged once, by the sample that sets it.
    const bool first = !m_rules.startCapacity() && m_rules.loadRunning();
    m_rules.sample(b, QDateTime::currentDateTime());
    if (first && m_rules.startCapacity())
        log(QStringLiteral("Battery Test Start Capacity: %1").arg(*m_rules.startCapacity()), LogLevelInfo);
    // The temperature is divided by 100 and shown with two decimals, so 3012 prints as 30.12.
    log(QStringLiteral("Capacity: %1 mAh\nCurrent: %2 mA\nVoltage: %3 mV\nTemperature: %4°C")
            .arg(b.currentCapacity.value_or(0))
            .arg(b.amperage)
            .arg(b.voltage)
            .arg(double(b.temperature) / 100.0, 0, 'f', 2),
        LogLevelInfo);
    emit sampled();
}
