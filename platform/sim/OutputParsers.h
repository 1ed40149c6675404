#pragma once
// Readers for captured command output: "sysctl -a" text and smartctl reports
// (text or JSON). They accept whatever the tools printed and never fail: an
// unrecognised line is skipped.
#include <QByteArray>
#include <QJsonValue>
#include <QMap>
#include <QString>
#include <QVariant>
#include <optional>

namespace OutputParsers {

// "name: value" and the older "name = value" lines; a later line of the same
// name wins, lines that continue a multi-line value are appended to it.
QMap<QString, QString> parseSysctl(const QByteArray &text);

struct SmartReport {
    bool nvme = false;
    std::optional<int> criticalWarning;        // NVMe health log byte 0
    std::optional<int> selfTestExecutionStatus; // ATA data byte 363
    std::optional<int> temperatureCelsius;
    std::optional<int> percentageUsed;          // NVMe
    QString model;
};
SmartReport parseSmartctl(const QByteArray &output);

// Registry property values written in JSON: {"$data": "hex"} and
// {"$string-data": "text"} become bytes, integral numbers integers.
QVariant registryValueFromJson(const QJsonValue &value);
QJsonValue registryValueToJson(const QVariant &value);

} // namespace OutputParsers
