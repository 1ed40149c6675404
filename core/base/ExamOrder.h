#pragma once
// The exam's test order and the rows of the test list, built from the login
// reply's item lists for this machine's model.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace ExamOrder {
// The codes of EXAM_AUTO_ITEMS then EXAM_MANUAL_ITEMS, minus the items this
// build never runs and those the model lacks. Codes are compared as numbers;
// entries that are not whole numbers are dropped.
QList<int> filterCodes(const QVariantMap &examRule, const QString &modelID, const QString &processorName);

struct Rows {
    QStringList keys;
    QList<int> states;
};
// Rows for codes that all have an item key (see setExamOrder for the others).
Rows buildRows(const QList<int> &codes);

// Writes TestOrderArray, TestDictionary, TestCount, allKeys and checkKeys of
// the shared state. A code without an item key is left out with a trace line;
// a code listed twice is kept once (its first place), with a trace line.
void setExamOrder(const QVariantMap &examRule, const QString &modelID, const QString &processorName);

// The exam configuration used when the login reply brings none.
QVariantMap defaultExamConfig(const QString &vendorWebSite);
}
