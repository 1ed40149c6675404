/*
 * Runs the disk S.M.A.R.T. item. On start it clears the status label and judges the status stored
 * at start-up in AppDelegate against the BSD names of the internal disks. SmartRules::judge
 * returns lines and an optional note for the trace log, a text for the label and a verdict. The
 * verdict is then acted on through the page's done and fail buttons or through the not-available
 * path. That path also raises a sheet, and the sheet's answer is what lets the item hand over.
 */
#include "tests/power_display/DiskSmartViewController.h"
#include "core/base/Alerts.h"
#include "core/base/AppDelegate.h"
#include "core/base/Localized.h"
#include "core/base/ZevLogSender.h"
#include "hardware/getDiskInfo.h"
#include "tests/common/ItemPageRegistry.h"
#include "tests/power_display/SmartRules.h"
#include <QLabel>
#include <QVBoxLayout>

ITEM_PAGE(DiskSmartViewController, 150)

ItemSpec DiskSmartViewController::itemSpec()
{
    // Not available hands over when its sheet is closed; only a decision left
    // open (its sheet still up) reaches the time-out, which reports nothing and
    // hands over, auto-run or not. The start under auto-run waits a second.
    return {.keys = {QStringLiteral("DiskSMART")},
            .logName = QStringLiteral("Disk SMART"),
            .titleKey = QStringLiteral("Disk S.M.A.R.T"),
            .afterNotAvailable = HandOver::WhenSheetAnsweredAndRunning,
            .afterTimeOut = HandOver::Always,
            .timeOut = TimeOutAction::Nothing,
            .autoRunStartDelayMs = 1000};
}

DiskSmartViewController::DiskSmartViewController(QWidget *parent) : ItemPage(itemSpec(), parent)
{
    auto *layout = new QVBoxLayout(contentArea());
    m_status = new QLabel(contentArea());
    m_status->setObjectName(QStringLiteral("SmartStatusLabel"));
    m_status->setAlignment(Qt::AlignCenter);
    m_status->setTextFormat(Qt::PlainText);
    // A larger font for the single status line. The stretches of 1 above and 2 below place it
    // above the middle.
    QFont f = m_status->font();
    f.setPointSize(18);
    m_status->setFont(f);
    layout->addStretch(1);
    layout->addWidget(m_status);
    layout->addStretch(2);
    session().setHooks({.start =
                            [this] {
                                m_status->clear();
                                testSMART();
                            },
                        .reset = [this] { m_status->clear(); }});
}

void DiskSmartViewController::testSMART()
{
    const AppDelegate &d = AppDelegate::shared();
    // Without disk info, no internal disk names are passed to the judgement.
    const QStringList internal = d.diskInfo ? d.diskInfo->hardDriveBsdName : QStringList();
    const SmartJudgement j = SmartRules::judge(d.DiskSMART, internal);
    for (const QString &line : j.lines) ZevLogSender::sharedInstance().addLog(line, LogLevelInfo);
    if (!j.note.isEmpty()) ZevLogSender::sharedInstance().addLog(j.note, LogLevelWarning);
    // When the judgement found no data, the label shows the localized No_Result text instead of
    // the judgement's own text.
    m_status->setText(j.noData ? Localized::text(QStringLiteral("No_Result")) : j.text);
    switch (j.verdict) {
    case ItemVerdict::Pass:
        // A pass is pressed only when the row is not already Passed, so a repeated start does not
        // report it again.
        if (session().port().rowStatus() != ItemStatus::Passed) DoneButtonPressed();
        break;
    case ItemVerdict::NotAvailable: notAvailable(); break;
    case ItemVerdict::Fail:
        // A fail is pressed only while the row is still NotDone, so an earlier verdict stands.
        if (session().port().rowStatus() == ItemStatus::NotDone) FailButtonPressed();
        break;
    default: break;
    }
}

void DiskSmartViewController::notAvailable()
{
    // The session is marked not available before the sheet appears. Any answer counts as answered,
    // and being answered is the hand-over condition set in itemSpec.
    session().notAvailable();
    Alerts::beginSheet(this, {Localized::text(QStringLiteral("ALERT_SMART_Not_Available")), {}, {}, true},
                       [this](int) { session().sheetAnswered(); });
}
