#pragma once
// The item port of the application: rows and status from the shared exam
// state, the test list's reporters, the tab view's navigation, the auto-run
// state and the trace log.
#include "tests/common/ItemPort.h"
#include <QStringList>

class ExamItemPort : public ItemPort {
public:
    // keys: the page's row keys, its own first.
    explicit ExamItemPort(QStringList keys);

    // Keys of the page that the exam holds, in the given order.
    QStringList presentKeys() const;

    int row() const override;
    ItemStatus rowStatus() const override;
    void reportNotTested() override;
    void reportPassed() override;
    void reportFailed() override;
    void reportNotAvailable() override;
    void reportKey(const QString &key, ItemVerdict verdict) override;
    void selectOwnRow() override;
    void queueHandOver() override;
    void showNextItem() override;
    void showItemAtRow(int row) override;
    void showPreviousItem() override;
    bool autoRunRunning() const override;
    int startSecond() const override;
    void setPanelLock(bool locked) override;
    void log(const QString &line) override;

private:
    // The keys a report goes to: a page of one row reports it even when the
    // exam lacks the row (the service still hears it); a page of several
    // reports the rows present.
    QStringList reportedKeys() const;
    int nextRow() const;
    QStringList m_keys;
};
