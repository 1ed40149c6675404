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
// name wins. Only an indented line continues the value above it; any other
// line (such as "sysctl: unknown oid 'hw.cpufrequency'") is skipped.
QMap<QString, QString> parseSysctl(const QByteArray &text);

// A sysctl value as a number: a decimal integer, or the seconds of a time
// value as sysctl prints it ("{ sec = 1710235980, usec = 0 } Tue Mar 12 ...").
std::optional<qint64> sysctlNumber(const QString &value);

struct SmartReport {
    bool nvme = false;
    std::optional<int> criticalWarning;   // NVMe health log byte 0
    std::optional<int> selfTestExecutionStatus;   // ATA data byte 363
    std::optional<int> temperatureCelsius;
    std::optional<int> percentageUsed;   // NVMe
    QString model;
};
SmartReport parseSmartctl(const QByteArray &output);

// Registry property values written in JSON: {"$data": "hex"} and
// {"$string-data": "text"} become bytes, integral numbers integers.
QVariant registryValueFromJson(const QJsonValue &value);
QJsonValue registryValueToJson(const QVariant &value);

}   // namespace OutputParsers
