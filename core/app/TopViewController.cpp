/*
 * Builds the AutoRun button and drives the start and stop of a run through the shared
 * AutoRunControl flags, the shared exam state and notifications. A press toggles the run. Starting
 * resets each row's status and marks the run as running. Stopping clears the running flag, then
 * either logs the natural end or sends the selection back to row 0. "AutoRunComplete" reuses that
 * toggle, and "EnableAutoRunButton" switches the button on or off. SetStatusForButton keeps the
 * button's look and m_status in step.
 */
#include "core/app/TopViewController.h"
#include "core/app/ButtonLook.h"
#include "core/base/AppDelegate.h"
#include "core/base/AutoRunControl.h"
#include "core/base/NotificationCenter.h"
#include "core/base/ZevLogSender.h"
#include <QPushButton>
#include <QVBoxLayout>

// Ends by posting "tabUpdated" and giving the button its idle look, so buttonStatus() reads
// "AutoRun" from the start.
TopViewController::TopViewController(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TopViewController"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    m_autoRun = new QPushButton(this);
    m_autoRun->setObjectName(QStringLiteral("AutoRunButton"));
    m_autoRun->setMinimumHeight(50);
    layout->addWidget(m_autoRun);

    auto &nc = NotificationCenter::defaultCenter();
    nc.addObserver(this, QStringLiteral("EnableAutoRunButton"),
                   [this](const QVariantMap &u) { EnableAutoRunButton(u); });
    connect(m_autoRun, &QPushButton::clicked, this, [this] { AutoRunButtonPressed(); });
    nc.addObserver(this, QStringLiteral("AutoRunComplete"), [this](const QVariantMap &) { autoRunComplete(); });
    nc.post(QStringLiteral("tabUpdated"));
    SetStatusForButton(m_autoRun, QStringLiteral("AutoRun"));
}

void TopViewController::AutoRunButtonPressed()
{
    AppDelegate &d = AppDelegate::shared();
    AutoRunControl &run = AutoRunControl::AutoRun();
    auto &nc = NotificationCenter::defaultCenter();
    if (!run.Running()) {
        d.setSelectedRowAndPost(0);
        SetStatusForButton(m_autoRun, QStringLiteral("Running"));
        d.checkKeys.clear();
        // Rebuilds checkKeys to the length of allKeys so that row indexes line up; for example,
        // keys {"a","separator","b"} give {-1,-3,-1}.
        for (const QString &key : d.allKeys) d.checkKeys << (key == QLatin1String("separator") ? -3 : -1);
        nc.post(QStringLiteral("arrayUpdated"));
        // Complete is cleared before Running is set, so a new run never starts with an earlier
        // run's completion.
        run.setComplete(false);
        run.setRunning(true);
        ZevLogSender::sharedInstance().addLog(QStringLiteral("AutoRun Started"), LogLevelWarning);
        return;
    }
    // The Complete flag tells a natural end (flag cleared, "Completed" logged) from an operator's
    // stop (selection back to row 0, "Stopped" logged).
    SetStatusForButton(m_autoRun, QStringLiteral("AutoRun"));
    run.setRunning(false);
    if (run.Complete()) {
        run.setComplete(false);
        ZevLogSender::sharedInstance().addLog(QStringLiteral("AutoRun Completed"), LogLevelWarning);
    } else {
        d.setSelectedRowAndPost(0);
        ZevLogSender::sharedInstance().addLog(QStringLiteral("AutoRun Stopped"), LogLevelWarning);
    }
}

void TopViewController::autoRunComplete()
{
    // The handler is the button's toggle: without a run it would start one.
    if (!AutoRunControl::AutoRun().Running()) return;
    AutoRunButtonPressed();
}

void TopViewController::EnableAutoRunButton(const QVariantMap &userInfo)
{
    // A map without a "bool" key yields an invalid QVariant, whose toBool() is false, so the
    // button is disabled.
    m_autoRun->setEnabled(userInfo.value(QStringLiteral("bool")).toBool());
}

void TopViewController::SetStatusForButton(QPushButton *button, const QString &status)
{
    // Only "AutoRun" and "Running" change anything; any other status returns before the look or
    // m_status is touched.
    if (status == QLatin1String("AutoRun")) ButtonLook::apply(button, QStringLiteral("AutoRun"), ButtonLook::Idle);
    else if (status == QLatin1String("Running"))
        ButtonLook::apply(button, QStringLiteral("Running"), ButtonLook::Active);
    else return;
    if (button == m_autoRun) m_status = status;
}
