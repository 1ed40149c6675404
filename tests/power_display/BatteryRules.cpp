/*
 * Holds the battery items' rules, kept apart from widgets. BatterySnapshot::of copies a report's
 * readings once. BatteryFacts formats the readings as table rows and extra records, and
 * BatteryHealthRule judges health. BatteryDrainRules holds the drain test's state. It needs begin,
 * then loadStarted, then sample on each tick, then verdict at the end of the countdown.
 */
#include "tests/power_display/BatteryRules.h"
#include "hardware/PFSystemKitBatteryReport.h"
#include <QVariantMap>
#include <cmath>

// Each reading is copied once, so all rules work from one consistent read.
BatterySnapshot BatterySnapshot::of(const PFSystemKitBatteryReport &r)
{
    BatterySnapshot b;
    b.serial = r.serial();
    b.model = r.model();
    b.manufacturer = r.manufacturer();
    b.manufactureDate = r.manufactureDate();
    b.age = r.age();
    b.cycleCount = r.cycleCount();
    b.currentCapacity = r.currentCapacity();
    b.maxCapacity = r.maxCapacity();
    b.designedCapacity = r.designedCapacity();
    b.temperature = r.temperature();
    b.voltage = r.voltage();
    b.amperage = r.amperage();
    b.health = r.health();
    b.power = r.power();
    return b;
}

namespace BatteryFacts {

QList<Row> tableRows(const BatterySnapshot &b, const QString &unknown)
{
    auto text = [&unknown](const QString &s) { return s.isEmpty() ? unknown : s; };
    auto num = [&unknown](std::optional<qint64> v) { return v ? QString::number(*v) : unknown; };
    // A cycle count is printed even when it is -1. Health prints through "%f %%", so 87.5 shows as
    // "87.500000 %". An age of 0 shows a fixed text rather than `unknown`.
    return {
        {QStringLiteral("Serial_Number"), text(b.serial)},
        {QStringLiteral("Model_Name"), text(b.model)},
        {QStringLiteral("Manufacturer"), text(b.manufacturer)},
        {QStringLiteral("Manufactured_Date"),
         b.manufactureDate.isValid() ? b.manufactureDate.toString(QStringLiteral("yyyy/MM/dd")) : unknown},
        {QStringLiteral("Age_Day"), b.age == 0 ? QStringLiteral("Unkonwn") : QString::number(b.age)},
        {QStringLiteral("Cycle_Count"), QString::number(b.cycleCount)},
        {QStringLiteral("Battery_Max_Capacity"), num(b.maxCapacity)},
        {QStringLiteral("Battery_Designed_Capacity"), num(b.designedCapacity)},
        {QStringLiteral("Battery_Health"), std::isnan(b.health) ? unknown : QString::asprintf("%f %%", b.health)},
    };
}

std::optional<int> chargeLevel(std::optional<qint64> current, std::optional<qint64> max)
{
    if (!current || !max || *max <= 0) return std::nullopt;
    // For example, current 4321 and max 5000 give 86.42, which rounds to 86.
    return int(std::lround(double(*current) / double(*max) * 100.0));
}

QVariantList extras(const BatterySnapshot &b)
{
    auto rec = [](int id, const QVariant &v) {
        return QVariantMap{{QStringLiteral("EXTRA_ID"), id}, {QStringLiteral("RESULT"), v}};
    };
    // A missing number is sent as -1 so that each record always carries a number.
    auto num = [](std::optional<qint64> v) { return QVariant(v.value_or(-1)); };
    // An invalid manufacture date formats to an empty string in record 85.
    return {
        rec(31, b.cycleCount),
        rec(32, num(b.designedCapacity)),
        rec(33, num(b.currentCapacity)),
        rec(34, num(b.maxCapacity)),
        rec(35, b.temperature),
        rec(36, b.voltage),
        rec(37, b.amperage),
        rec(38, b.model),
        rec(53, chargeLevel(b.currentCapacity, b.maxCapacity).value_or(-1)),
        rec(84, b.manufacturer),
        rec(85, b.manufactureDate.toString(QStringLiteral("yyyy/MM/dd HH:mm"))),
    };
}

}   // namespace BatteryFacts

namespace BatteryHealthRule {

ItemVerdict verdict(const BatterySnapshot &b)
{
    // A health with no capacity behind it is no measurement.
    if (!b.maxCapacity || *b.maxCapacity <= 0) return ItemVerdict::Fail;
    // Written as !(>=) so that NaN also fails. The limit is 0.6 x 100 = 60, so 59.9 fails and 60.0
    // passes.
    if (!std::isfinite(b.health) || !(b.health >= HealthPassThreshold * 100)) return ItemVerdict::Fail;
    const double cycles = double(b.cycleCount);
    // A limit of -1 means no cycle limit and always passes; any other limit passes when cycles are
    // at most that limit.
    return (CyclePassThreshold == -1.0 || CyclePassThreshold >= cycles) ? ItemVerdict::Pass : ItemVerdict::Fail;
}

}   // namespace BatteryHealthRule

BatteryDrainRules::Precondition BatteryDrainRules::precondition(std::optional<double> level, bool onExternalPower)
{
    // A missing level, or a level of exactly 80, shows the minimum-level sheet. The level is
    // checked before external power is.
    if (!level || !(*level > MinimumBatteryLevel)) return Precondition::MinimumLevelSheet;
    return onExternalPower ? Precondition::ChargingSheet : Precondition::StartLoad;
}

std::optional<double> BatteryDrainRules::level(std::optional<qint64> current, std::optional<qint64> max)
{
    if (!current || !max || *max <= 0) return std::nullopt;
    return double(*current) / double(*max) * 100.0;
}

std::optional<double> BatteryDrainRules::drop(std::optional<qint64> start, std::optional<qint64> now,
                                              std::optional<qint64> max)
{
    if (!start || !now || !max || *max <= 0) return std::nullopt;
    // For example, start 4000, now 3700 and max 5000 give 6 %; a battery that gained charge gives
    // a negative drop.
    return double(*start - *now) / double(*max) * 100.0;
}

// m_samples is left alone here; only clearSamples empties it.
void BatteryDrainRules::begin()
{
    m_loadRunning = false;
    m_initial = false;
    m_startCapacity.reset();
    m_lastCapacity.reset();
    m_lastMax.reset();
}

void BatteryDrainRules::loadStarted()
{
    m_loadRunning = true;
    m_initial = true;
}

void BatteryDrainRules::sample(const BatterySnapshot &b, const QDateTime &at)
{
    // The first sample after loadStarted fixes the start. If that sample has no capacity, the
    // start stays empty and verdict returns MovedOn.
    if (m_initial) {
        m_startCapacity = b.currentCapacity;
        m_initial = false;
    }
    m_lastCapacity = b.currentCapacity;
    m_lastMax = b.maxCapacity;
    // A missing capacity is stored as a null QVariant, not -1.
    m_samples.append(QVariantMap{
        {QStringLiteral("Capacity"), b.currentCapacity ? QVariant(*b.currentCapacity) : QVariant()},
        {QStringLiteral("Current"), b.amperage},
        {QStringLiteral("Voltage"), b.voltage},
        {QStringLiteral("Temperature"), b.temperature},
        {QStringLiteral("Power"), b.power},
        {QStringLiteral("Date"), at.toString(Qt::ISODate)},
    });
}

ItemVerdict BatteryDrainRules::verdict() const
{
    if (!m_loadRunning || !m_startCapacity) return ItemVerdict::MovedOn;
    const std::optional<double> d = drop(m_startCapacity, m_lastCapacity, m_lastMax);
    if (!d || !std::isfinite(*d)) return ItemVerdict::Fail;
    // A drop above 10 fails and exactly 10 passes; e.g. a 6 % drop passes. A missing last capacity
    // gives no drop and fails.
    return *d > PassThreshold ? ItemVerdict::Fail : ItemVerdict::Pass;
}
