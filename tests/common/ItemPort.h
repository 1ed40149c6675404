#pragma once
// What an item page's session needs of the exam around it: its row, the test
// list's reporters, the hand-over to the next item, the auto-run state, the
// panel lock and the trace log. The application passes ExamItemPort; the
// life-cycle tests pass a fake.
#include "core/base/ItemStatus.h"
#include "tests/common/ItemVerdict.h"
#include <QString>

class ItemPort {
public:
    virtual ~ItemPort() = default;

    // The page's row in the test list, -1 when its item is not in the exam.
    virtual int row() const = 0;
    // The status of the page's row (of its rows, for a page of several).
    virtual ItemStatus rowStatus() const = 0;

    // The test list's reporters, for the page's item key(s).
    virtual void reportNotTested() = 0;
    virtual void reportPassed() = 0;
    virtual void reportFailed() = 0;
    virtual void reportNotAvailable() = 0;
    // One row of a page of several, by its key. By default the page's reporter
    // of that verdict.
    virtual void reportKey(const QString &key, ItemVerdict verdict)
    {
        Q_UNUSED(key);
        switch (verdict) {
        case ItemVerdict::Pass: reportPassed(); break;
        case ItemVerdict::Fail: reportFailed(); break;
        case ItemVerdict::NotAvailable: reportNotAvailable(); break;
        case ItemVerdict::None:
        case ItemVerdict::MovedOn: break;
        }
    }

    // The list selects the page's own row ("SelectedRowUpdated").
    virtual void selectOwnRow() = 0;
    // Queued after the current event: the list selects the next item's row.
    virtual void queueHandOver() = 0;
    // At once: the tab view shows the next item's page, no selection.
    virtual void showNextItem() = 0;
    // At once: the tab view shows the previous item's page.
    virtual void showPreviousItem() = 0;
    // At once: the tab view shows the page of the item at that row, no selection.
    virtual void showItemAtRow(int row) = 0;

    virtual bool autoRunRunning() const = 0;
    // The countdown of the auto-run state ("startSecond").
    virtual int startSecond() const = 0;
    // The shared panel lock: while set, the list and the left pane stay put.
    virtual void setPanelLock(bool locked) = 0;
    // A trace line at level 1.
    virtual void log(const QString &line) = 0;
};
