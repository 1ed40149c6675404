#pragma once
// Tables that turn a model identifier and a serial number into marketing
// name, production year, half year, week and location. The three text tables
// ship under resources/tables/; they are read once and never change, so
// lookups need no lock from any thread.
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

class ModelDict {
public:
    ModelDict();   // tables from Settings' resource folder
    explicit ModelDict(const QString &tablesDir);

    std::optional<QString> checkForProduceYear(const QString &letter) const;
    std::optional<int> checkForProduceWeek(const QString &weekCode) const;
    std::optional<QString> checkForProduceLocation(const QString &code) const;
    // A text, or a QStringList when several names remain.
    QVariant checkForModelName(const QString &modelId, int year, const QString &processor, const QString &speed) const;

private:
    void load(const QString &tablesDir);
    QHash<QString, QString> NewProduceTimeDict;
    QHash<QString, QString> ProduceLocationDict;
    QHash<QString, QStringList> modelNameDict;   // one name or several, in file order
    QHash<QString, int> WeekCodeDict;
};

// Leading and trailing spaces and tabs removed (line breaks are kept).
QString trimAllSpaces(const QString &text);
// The value of an optional sign and decimal digits after leading white space; 0 when none.
qint64 leadingIntegerValue(const QString &text);

// What a serial number tells of its production.
struct ProductionFacts {
    int ProduceYear = 0;
    std::optional<QString> ProduceHalfYear;
    std::optional<int> ProduceWeek;
    std::optional<QString> ProduceLocation;
};
ProductionFacts decodeSerialNumber(const std::optional<QString> &serial, const ModelDict &dict);
