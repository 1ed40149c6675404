/*
 * Connects a page's row keys to the shared exam state. Each lookup first filters the keys down to
 * those the exam holds at call time, so rows, status and navigation follow whatever test order
 * exists then. Reports go to the test list's reporters key by key, a page's status is folded from
 * its present rows, and navigation goes through the tab view by row number. Auto-run state, the
 * panel lock and the trace log are passed straight to their shared objects.
 */
#include "tests/common/ExamItemPort.h"
#include "core/base/AppDelegate.h"
#include "core/base/AutoRunControl.h"
#include "core/base/TabViewController.h"
#include "core/base/TableViewController.h"
#include "core/base/Tls.h"
#include "core/base/ZevLogSender.h"
#include <QCoreApplication>
#include <QTimer>

ExamItemPort::ExamItemPort(QStringList keys) : m_keys(std::move(keys))
{
    // Results go to the service: its TLS set-up is readied ahead of the first one.
    Tls::prepare();
}

QStringList ExamItemPort::presentKeys() const
{
    // Keeps the order of m_keys and drops each key whose row is negative; a key listed twice stays
    // twice.
    QStringList keys;
    for (const QString &k : m_keys)
        if (AppDelegate::shared().rowOfKey(k) >= 0) keys << k;
    return keys;
}

// With no keys at all, presentKeys is empty as well, so a report goes nowhere.
QStringList ExamItemPort::reportedKeys() const { return m_keys.size() == 1 ? m_keys : presentKeys(); }

// Looked up whenever needed, so pages may be made before the test order exists.
int ExamItemPort::row() const
{
    const QStringList keys = presentKeys();
    return keys.isEmpty() ? -1 : AppDelegate::shared().rowOfKey(keys.first());
}

int ExamItemPort::nextRow() const
{
    const QStringList keys = presentKeys();
    // Example: present keys at rows 4 and 5 give 5 + 2 = 7.
    return keys.isEmpty() ? -1 : AppDelegate::shared().rowOfKey(keys.last()) + 2;   // a separator lies between
}

ItemStatus ExamItemPort::rowStatus() const
{
    const AppDelegate &d = AppDelegate::shared();
    const QStringList keys = presentKeys();
    if (keys.isEmpty()) return ItemStatus::NoTest;
    // Passed needs every present row passed, and any failure outweighs the rest. A row whose
    // number maps to no status counts as NoTest and so only ever yields NotDone. Example: Passed
    // plus NotAvailable gives NotDone.
    bool allPassed = true, anyFailed = false, allNotAvailable = true;
    for (const QString &k : keys) {
        const ItemStatus s = itemStatusFromNumber(d.rowStatus(d.rowOfKey(k))).value_or(ItemStatus::NoTest);
        allPassed = allPassed && s == ItemStatus::Passed;
        anyFailed = anyFailed || s == ItemStatus::Failed;
        allNotAvailable = allNotAvailable && s == ItemStatus::NotAvailable;
    }
    if (allPassed) return ItemStatus::Passed;
    if (anyFailed) return ItemStatus::Failed;
    if (allNotAvailable) return ItemStatus::NotAvailable;
    return ItemStatus::NotDone;
}

void ExamItemPort::reportNotTested()
{
    for (const QString &k : reportedKeys()) TableViewController::NotTestedBox(k);
}

void ExamItemPort::reportPassed()
{
    for (const QString &k : reportedKeys()) TableViewController::checkbox(k);
}

void ExamItemPort::reportFailed()
{
    for (const QString &k : reportedKeys()) TableViewController::failbox(k);
}

void ExamItemPort::reportNotAvailable()
{
    for (const QString &k : reportedKeys()) TableViewController::NotAvailableBox(k);
}

void ExamItemPort::reportKey(const QString &key, ItemVerdict verdict)
{
    // None and MovedOn leave the row untouched.
    switch (verdict) {
    case ItemVerdict::Pass: TableViewController::checkbox(key); break;
    case ItemVerdict::Fail: TableViewController::failbox(key); break;
    case ItemVerdict::NotAvailable: TableViewController::NotAvailableBox(key); break;
    case ItemVerdict::None:
    case ItemVerdict::MovedOn: break;
    }
}

void ExamItemPort::selectOwnRow() { AppDelegate::shared().setSelectedRowAndPost(row()); }

void ExamItemPort::queueHandOver()
{
    const int next = nextRow();
    if (next < 0) return;   // a page without a row has no next row
    // The row is taken now and captured by value; the selection runs on a later event-loop turn,
    // after the current call has returned.
    QTimer::singleShot(0, qApp, [next] { AppDelegate::shared().setSelectedRowAndPost(next); });
}

void ExamItemPort::showNextItem()
{
    const int next = nextRow();
    AppDelegate::shared().setTabNumberAndPost(next < 0 ? -1 : TabViewController::getTabNumWithTableRowNew(next));
}

void ExamItemPort::showItemAtRow(int row)
{
    AppDelegate::shared().setTabNumberAndPost(row < 0 ? -1 : TabViewController::getTabNumWithTableRowNew(row));
}

void ExamItemPort::showPreviousItem()
{
    const int r = row();
    // Two rows back steps over the same separator that nextRow steps across going forward.
    AppDelegate::shared().setTabNumberAndPost(r < 0 ? -1 : TabViewController::getTabNumWithTableRowNew(r - 2));
}

bool ExamItemPort::autoRunRunning() const { return AutoRunControl::AutoRun().Running(); }
int ExamItemPort::startSecond() const { return AutoRunControl::AutoRun().startSecond(); }
// LockPanel is stored as 1 or 0.
void ExamItemPort::setPanelLock(bool locked) { AppDelegate::shared().LockPanel = locked ? 1 : 0; }
void ExamItemPort::log(const QString &line) { ZevLogSender::sharedInstance().addLog(line, LogLevelInfo); }
