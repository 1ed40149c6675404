#pragma once
// The battery's facts from the power-source entry of the registry. Identity and
// age are fixed by the first successful read; the momentary state follows every
// read. A desktop (no power source) keeps the starting values.
#include <QDateTime>
#include <QMutex>
#include <QString>
#include <QVariantMap>
#include <memory>
#include <optional>

class PFSystemKitBatteryReport {
public:
    // Nil when the default I/O Kit port cannot be had (port 0 asks for it).
    static std::unique_ptr<PFSystemKitBatteryReport> initWithMasterPort(quint32 masterPort = 0);

    // One read; false when there is no power source or it cannot be read.
    bool batteryDetailsWithError();
    void update() { batteryDetailsWithError(); }

    QString serial() const;
    QString model() const;
    QString manufacturer() const;
    QDateTime manufactureDate() const;
    qint64 age() const;
    qint64 designedCycleCount() const;
    bool isPresent() const;
    bool isFull() const;
    bool isCharging() const;
    bool isACConnected() const;
    qint64 amperage() const;
    // Capacities are absent (nullopt) when the registry has neither property.
    std::optional<qint64> currentCapacity() const;
    std::optional<qint64> maxCapacity() const;
    std::optional<qint64> designedCapacity() const;
    qint64 voltage() const;
    qint64 cycleCount() const;
    // Percent, at most 100; 100 with no design capacity but a maximum; NaN when
    // both are 0 or missing (no number to compare or show).
    double health() const;
    bool hasHealth() const;
    qint64 temperature() const;
    double power() const;

private:
    PFSystemKitBatteryReport() = default;

    mutable QMutex m_lock;
    quint32 masterPort = 0;
    quint32 batEntry = 0;
    bool firstRunDoneForBattery = false;
    QVariantMap batteryRawDict;

    bool m_isPresent = false, m_isFull = false, m_isCharging = false, m_isACConnected = false;
    qint64 m_designedCycleCount = -1;
    QString m_serial, m_model, m_manufacturer;
    QDateTime m_manufactureDate;
    qint64 m_age = 0;
    qint64 m_amperage = 0;
    std::optional<qint64> m_currentCapacity = 0, m_maxCapacity = 0, m_designedCapacity = 0;
    qint64 m_voltage = 0, m_cycleCount = 0, m_temperature = 0;
    double m_health = 0, m_power = 0;
};
