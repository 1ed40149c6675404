#pragma once
// The disk S.M.A.R.T. item's rules: the start-up S.M.A.R.T. list joined with
// the internal disks, one line per disk and status, and the verdict. Every
// internal disk counts: one failing disk fails the item whatever the others
// report.
#include "tests/common/ItemVerdict.h"
#include <QString>
#include <QStringList>
#include <QVariantList>

struct SmartJudgement {
    QString text;   // the lines joined as the label shows them
    QStringList lines;   // "<bsd> S.M.A.R.T.:  <status>", for the trace log
    bool noData = false;   // no status of an internal disk (none read, or only other disks'): "No_Result"
    QString note;   // why the item cannot judge, for the trace log; empty when it can
    ItemVerdict verdict = ItemVerdict::None;
};

class SmartRules {
public:
    // diskSmart: [{bsdName: status}, ...]; internal: the internal disks' BSD names in order.
    static SmartJudgement judge(const QVariantList &diskSmart, const QStringList &internal);
    // A status whose disk cannot be judged: the status byte had no text.
    static bool isUnknown(const QString &status);
    static bool isHealthy(const QString &status) { return status == QLatin1String("No Error"); }
};
