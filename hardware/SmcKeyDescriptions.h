#pragma once
// A fixed, machine-independent table of SMC keys: the temperature, voltage,
// current and power key sets and a readable name for most keys.
#include <QMap>
#include <QSet>
#include <QString>

class SmcKeyDescriptions {
public:
    SmcKeyDescriptions();

    QSet<QString> smcTempKeys;
    QSet<QString> smcVoltageKeys;
    QSet<QString> smcCurrentKeys;
    QSet<QString> smcPowerKeys;
    QMap<QString, QString> smcKeyHumanReadableNames;

    // The temperature key list in its listed order (the set has no order of its
    // own; readers that walk it use this so that results are reproducible).
    static const QStringList &temperatureKeyOrder();
};
