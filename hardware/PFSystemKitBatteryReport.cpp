/*
 * Reads the power-source registry entry into a property map and derives battery facts from it,
 * under one mutex that every getter also takes. initWithMasterPort creates the report and runs the
 * first read. The first successful read fixes the entry, identity, manufacture date and age; later
 * reads through update refresh only the momentary state. The helpers number, flag and text turn
 * loosely typed map values into plain ones.
 */
#include "hardware/PFSystemKitBatteryReport.h"
#include "platform/Platform.h"
#include "platform/PowerSource.h"
#include "core/base/ZevLogSender.h"
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <limits>

namespace {
// The registry hands signed currents over as unsigned 64-bit numbers at times.
std::optional<qint64> number(const QVariantMap &d, const char *key)
{
    const QVariant v = d.value(QString::fromLatin1(key));
    if (!v.isValid() || v.isNull()) return std::nullopt;
    // The unsigned value is reinterpreted as signed: 2^64 - 5 comes back as -5.
    if (v.typeId() == QMetaType::ULongLong) return qint64(v.toULongLong());
    if (v.typeId() == QMetaType::Double) {
        const double x = v.toDouble();
        // No 64-bit integer holds it: converting would be undefined, so it counts as missing.
        if (!std::isfinite(x) || x < -9223372036854775808.0 || x >= 18446744073709551616.0) return std::nullopt;
        // Values from 2^63 up to just under 2^64 pass through quint64, so they wrap the same way
        // the unsigned case does.
        if (x >= 9223372036854775808.0) return qint64(quint64(x));
        return qint64(x);
    }
    bool ok = false;
    // Any other type is converted if it can be; a text such as "abc" counts as missing.
    const qint64 n = v.toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

// A missing key reads as false.
bool flag(const QVariantMap &d, const char *key) { return d.value(QString::fromLatin1(key)).toBool(); }

QString text(const QVariantMap &d, const char *key)
{
    const QVariant v = d.value(QString::fromLatin1(key));
    // Only a real string is returned; any other type, or a missing key, gives an empty text.
    return v.typeId() == QMetaType::QString ? v.toString() : QString();
}
}   // namespace

std::unique_ptr<PFSystemKitBatteryReport> PFSystemKitBatteryReport::initWithMasterPort(quint32 port)
{
    std::unique_ptr<PFSystemKitBatteryReport> r(new PFSystemKitBatteryReport);
    // Only port 0 asks the power source for its main port, and a nonzero return there means no
    // report.
    if (port == 0) {
        if (Platform::powerSource().mainPort(&r->masterPort) != 0) return nullptr;
    }
    // The date starts as now so a report has one even when no battery is read. The first read's
    // result is ignored, so a desktop still gets a report.
    r->m_manufactureDate = QDateTime::currentDateTime();
    r->batteryDetailsWithError();
    return r;
}

bool PFSystemKitBatteryReport::batteryDetailsWithError()
{
    QMutexLocker lock(&m_lock);
    quint32 entry = batEntry;
    // Until a first read succeeds, every call looks up the service again. A 0 entry returns false
    // and leaves the flag unset.
    if (!firstRunDoneForBattery) {
        entry = Platform::powerSource().firstService(masterPort);
        if (!entry) return false;
        batEntry = entry;
    }
    const std::optional<QVariantMap> props = Platform::powerSource().properties(entry);
    if (!props) return false;
    batteryRawDict = *props;
    ZevLogSender::sharedInstance().addLog(
        QStringLiteral("batteryRawDict: %1")
            .arg(QString::fromUtf8(
                QJsonDocument(QJsonObject::fromVariantMap(batteryRawDict)).toJson(QJsonDocument::Compact))),
        LogLevelTrace);
    const QVariantMap &d = batteryRawDict;

    if (!firstRunDoneForBattery) {
        const QDateTime now = QDateTime::currentDateTime();
        if (const auto m = number(d, "ManufactureDate")) {
            const quint32 packed = quint32(*m);
            // Bits 9 and up hold years since 1980, bits 5–8 the month and bits 0–4 the day. For
            // example, 21103 is 41 << 9, plus 3 << 5, plus 15, which gives 2021-03-15.
            const QDate date((packed >> 9) + 1980, (packed >> 5) & 15, packed & 31);
            if (date.isValid()) {
                m_manufactureDate = date.startOfDay();
                m_age = date.daysTo(now.date());
            } else {
                // A packed date with month or day 0 names no day.
                m_manufactureDate = now;
                m_age = 0;
            }
        } else {
            m_manufactureDate = now;
            m_age = 0;
        }
        m_designedCycleCount = number(d, "DesignCycleCount9C").value_or(-1);
        const QString bsn = text(d, "BatterySerialNumber");
        const QString sn = text(d, "Serial");
        // A non-empty BatterySerialNumber wins. Failing that, a present Serial key is used even if
        // it is empty or not text, and otherwise the serial is "Unknown".
        m_serial = !bsn.isEmpty() ? bsn : (d.contains(QStringLiteral("Serial")) ? sn : QStringLiteral("Unknown"));
        m_model = d.contains(QStringLiteral("DeviceName")) ? text(d, "DeviceName") : QStringLiteral("Unknown");
        m_manufacturer =
            d.contains(QStringLiteral("Manufacturer")) ? text(d, "Manufacturer") : QStringLiteral("Unknown");
        firstRunDoneForBattery = true;
    }

    // Missing flags read as false. Missing amperage, voltage and temperature read as 0, and a
    // missing cycle count as -1.
    m_isPresent = flag(d, "BatteryInstalled");
    m_isFull = flag(d, "FullyCharged");
    m_isCharging = flag(d, "IsCharging");
    m_isACConnected = flag(d, "ExternalConnected");
    m_amperage = number(d, "Amperage").value_or(0);
    // When a raw key is present its value is used even if it is not numeric, which gives nullopt
    // rather than falling back to the other key.
    m_currentCapacity = d.contains(QStringLiteral("AppleRawCurrentCapacity")) ? number(d, "AppleRawCurrentCapacity")
                                                                              : number(d, "CurrentCapacity");
    m_maxCapacity =
        d.contains(QStringLiteral("AppleRawMaxCapacity")) ? number(d, "AppleRawMaxCapacity") : number(d, "MaxCapacity");
    m_designedCapacity = number(d, "DesignCapacity");
    m_voltage = number(d, "Voltage").value_or(0);
    m_cycleCount = number(d, "CycleCount").value_or(-1);
    m_temperature = number(d, "Temperature").value_or(0);

    const double maxCap = double(m_maxCapacity.value_or(0));
    const double design = double(m_designedCapacity.value_or(0));
    // A maximum of 4500 against a design of 5000 gives 90; a maximum of 5200 is capped at 100.
    if (design > 0) m_health = std::min(100.0, maxCap / design * 100.0);
    else if (maxCap > 0) m_health = 100.0;
    else m_health = std::numeric_limits<double>::quiet_NaN();
    // Each value is divided by 1000 before multiplying: amperage -1500 and voltage 12000 give
    // -18.0. The sign follows the amperage.
    m_power = (double(m_amperage) / 1000.0) * double(m_voltage) / 1000.0;
    return true;
}

// Each getter takes m_lock, so it never sees a read half done, and returns its value by copy.
#define GETTER(type, name, member)                                                                                     \
    type PFSystemKitBatteryReport::name() const                                                                        \
    {                                                                                                                  \
        QMutexLocker lock(&m_lock);                                                                                    \
        return member;                                                                                                 \
    }
GETTER(QString, serial, m_serial)
GETTER(QString, model, m_model)
GETTER(QString, manufacturer, m_manufacturer)
GETTER(QDateTime, manufactureDate, m_manufactureDate)
GETTER(qint64, age, m_age)
GETTER(qint64, designedCycleCount, m_designedCycleCount)
GETTER(bool, isPresent, m_isPresent)
GETTER(bool, isFull, m_isFull)
GETTER(bool, isCharging, m_isCharging)
GETTER(bool, isACConnected, m_isACConnected)
GETTER(qint64, amperage, m_amperage)
GETTER(std::optional<qint64>, currentCapacity, m_currentCapacity)
GETTER(std::optional<qint64>, maxCapacity, m_maxCapacity)
GETTER(std::optional<qint64>, designedCapacity, m_designedCapacity)
GETTER(qint64, voltage, m_voltage)
GETTER(qint64, cycleCount, m_cycleCount)
GETTER(double, health, m_health)
GETTER(qint64, temperature, m_temperature)
GETTER(double, power, m_power)
#undef GETTER

bool PFSystemKitBatteryReport::hasHealth() const
{
    QMutexLocker lock(&m_lock);
    // Health is NaN only when both capacities are 0 or missing.
    return !std::isnan(m_health);
}
