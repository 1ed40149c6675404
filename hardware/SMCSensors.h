#pragma once
// The SMC key catalogue of this machine: every key the SMC lists, a readable
// description for keys that match one of the known patterns, the temperature
// keys with and without a pattern, and the fan keys grouped by fan.
#include "hardware/SMCInterface.h"
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <memory>

class SMCSensors {
public:
    SMCSensors();

    // Every key of the SMC read once; keys that give nothing are left out.
    QVariantMap allValues() const;
    QString humanReadableNameForKey(const QString &key) const;
    QVariantMap temperatureValuesExtended(bool extended) const;
    QVariantMap fanValues() const;
    QVariantMap sensorValues() const;
    bool readSMCValues(const QStringList &keys, QVariantMap &dictionary) const;

    static QString dictKeyFromInt(quint32 code);
    static quint32 keyFromString(const QString &key);
    static int c4StringMatchesPattern(const QByteArray &key, const QByteArray &pattern);

    QMap<QString, QString> sKnownDescriptions() const { return m_knownDescriptions; }
    void setSKnownDescriptions(const QMap<QString, QString> &d) { m_knownDescriptions = d; }

    bool hasSmc() const { return smc_ != nullptr; }
    QMap<QString, QString> keyDescriptions() const { return keyDescriptions_; }
    QSet<QString> unknownTemperatureKeys() const { return unknownTemperatureKeys_; }
    QSet<QString> knownTemperatureKeys() const { return knownTemperatureKeys_; }
    QMap<QString, QStringList> fanDescriptions() const { return fanDescriptions_; }

private:
    void buildKeyCache();

    std::unique_ptr<SMCInterface> smc_;
    QMap<QString, QString> keyDescriptions_;
    QSet<QString> unknownTemperatureKeys_;
    QSet<QString> knownTemperatureKeys_;
    QMap<QString, QStringList> fanDescriptions_;
    QMap<QString, QString> m_knownDescriptions;
};
