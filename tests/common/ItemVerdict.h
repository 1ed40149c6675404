#pragma once
// What an item's rules conclude from the readings, touches and ticks fed to
// them. Rules classes return it; the page's session turns it into a report.
#include <QString>
#include <QVariant>

enum class ItemVerdict {
    None,   // nothing decided yet
    Pass,
    Fail,
    NotAvailable,
    MovedOn,   // the item ends without a result of its own
};

// A verdict with the exam-log payload that goes with it, when the item has one.
struct ItemOutcome {
    ItemVerdict verdict = ItemVerdict::None;
    QString reason;
    QVariant examLog;   // records for the exam log upload, or invalid
};
