/*
 * Drives the SMS code page of the recycling flow. A one-second QTimer ticks a
 * RecycleRules::SmsCountdown whose value is shown in a label. The resend button is enabled only
 * when the wait is over and the customer data page has reported its data accepted. Resend restarts
 * the countdown and requests a new code. Next sends the typed code for checking and moves the flow
 * to tab 6 when it is accepted. The countdown restarts on each appearance and stops when the page
 * goes away.
 */
#include "flows/SMSVerificationViewController.h"
#include "core/base/Alerts.h"
#include "core/base/AppDelegate.h"
#include "core/base/Localized.h"
#include "core/base/Redaction.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

SMSVerificationViewController::SMSVerificationViewController(QWidget *parent)
    : RecyclePage(QStringLiteral("SMSVerificationViewController"), parent)
{
    m_title = addTitle(QStringLiteral("TitleLabel"), QStringLiteral("SMSVerification"));
    m_hint = makeLabel(this, QStringLiteral("hintLabel"), 16, false);
    m_hint->setText(Localized::text(QStringLiteral("SMSHintLabel")));
    m_hint->setAlignment(Qt::AlignCenter);
    m_phone = makeLabel(this, QStringLiteral("phoneNumberLabel"), 18, true);
    m_phone->setAlignment(Qt::AlignCenter);
    m_code = new QLineEdit(this);
    m_code->setObjectName(QStringLiteral("SMSCodeTF"));
    m_code->setMinimumHeight(48);
    QFont f = m_code->font();
    f.setPointSize(24);
    m_code->setFont(f);
    m_code->setAlignment(Qt::AlignCenter);
    m_countDownLabel = makeLabel(this, QStringLiteral("CountDownLabel"), 20, true);
    m_resend = new QPushButton(Localized::text(QStringLiteral("ResendSMSButton")), this);
    m_resend->setObjectName(QStringLiteral("ResendSMSButton"));
    // Starts disabled; from then on updateResend alone sets it, from m_waitOver and
    // m_profileAccepted.
    m_resend->setEnabled(false);
    auto *codeRow = new QHBoxLayout();
    codeRow->addWidget(m_code, 1);
    codeRow->addWidget(m_countDownLabel);
    codeRow->addWidget(m_resend);
    pageLayout()->addWidget(m_hint);
    pageLayout()->addWidget(m_phone);
    pageLayout()->addStretch(1);
    pageLayout()->addLayout(codeRow);
    m_previous = flowButton(this, QStringLiteral("PreviousButton"), QStringLiteral("Previous"), true);
    m_next = flowButton(this, QStringLiteral("NextButton"), QStringLiteral("Next"), false);
    addButtonRow({m_previous, m_next}, true);

    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, [this] { timerFired(); });
    connect(m_resend, &QPushButton::clicked, this, [this] { resendSMS(); });
    connect(m_code, &QLineEdit::textChanged, this, [this] { controlTextDidChange(); });
    // Return submits only while Next is enabled, so an empty code or a check in progress does
    // nothing.
    connect(m_code, &QLineEdit::returnPressed, this, [this] {
        if (m_next->isEnabled()) m_next->click();
    });
    connect(m_next, &QPushButton::clicked, this, [this] { NextButtonClicked(); });
    connect(m_previous, &QPushButton::clicked, this, [this] { PreviousButtonClicked(); });
}

void SMSVerificationViewController::viewWillAppear()
{
    // The number as it was last sent, also after a correction.
    m_phone->setText(
        QStringLiteral("%1: %2").arg(Localized::text(QStringLiteral("PhoneNumber")), AppDelegate::shared().PhoneNum));
    // Every appearance restarts the wait, even if an earlier wait had already ended.
    startTimer();
    m_code->setFocus();
}

void SMSVerificationViewController::viewWillDisappear() { stopAutoRun(); }

void SMSVerificationViewController::startTimer()
{
    m_countdown.start();
    // Cleared together with the countdown restart, so resend is disabled again until a tick allows
    // it.
    m_waitOver = false;
    m_countDownLabel->setText(QString::number(m_countdown.second()));
    m_timer.start();
    updateResend();
}

void SMSVerificationViewController::timerFired()
{
    const RecycleRules::SmsCountdown::Tick t = m_countdown.tick();
    m_countDownLabel->setText(QString::number(t.shown));
    // The label follows every tick. Once a tick allows a resend, the timer stops and stays stopped
    // until startTimer runs again.
    if (t.resendAllowed) {
        m_timer.stop();
        m_waitOver = true;
        updateResend();
    }
}

void SMSVerificationViewController::stopAutoRun()
{
    m_timer.stop();
    m_countdown.stop();
}

// Both conditions must hold: for example, a finished countdown with the profile not yet accepted
// keeps the button disabled.
void SMSVerificationViewController::updateResend() { m_resend->setEnabled(m_waitOver && m_profileAccepted); }

void SMSVerificationViewController::profileSent(bool accepted)
{
    m_profileAccepted = accepted;
    updateResend();
}

void SMSVerificationViewController::smsSent(bool sent)
{
    // A successful send leaves the running countdown untouched.
    if (sent) return;
    // No code is on its way: the operator may ask again at once.
    m_timer.stop();
    m_countdown.stop();
    m_waitOver = true;
    updateResend();
}

void SMSVerificationViewController::resendSMS()
{
    // Guards calls that do not come through the enabled button.
    if (!m_profileAccepted) return;
    // The countdown restarts before the request, which disables resend while the send is pending;
    // a failed send re-enables it at once through smsSent(false).
    startTimer();
    send(RecycleRules::RecycleDataPath, RecycleRules::sendSmsBody(), QStringLiteral("send_sms_code"),
         [this](const RecycleRules::Reply &reply) {
             const bool sent = reply.kind == RecycleRules::Reply::Accepted;
             smsSent(sent);
             if (!sent) alertFailure(QStringLiteral("Recycle_SMS_Failed"), reply);
         });
}

void SMSVerificationViewController::controlTextDidChange()
{
    // Next needs some typed code and no check in progress.
    setFlowEnabled(m_next, !m_code->text().isEmpty() && !m_checking);
}

void SMSVerificationViewController::NextButtonClicked()
{
    const QString code = m_code->text();
    if (code.isEmpty() || m_checking) return;
    // The code is registered with Redaction before it goes out in the request.
    Redaction::registerSecret(code);
    // m_checking blocks a second submission, and controlTextDidChange disables Next until the
    // reply arrives.
    m_checking = true;
    controlTextDidChange();
    send(RecycleRules::RecycleDataPath, RecycleRules::verifyCodeBody(code), QStringLiteral("verify_code"),
         [this](const RecycleRules::Reply &reply) {
             // Cleared first, so Next becomes enabled again on every outcome.
             m_checking = false;
             controlTextDidChange();
             if (reply.kind == RecycleRules::Reply::Accepted) {
                 postTab(6);
             } else if (reply.kind == RecycleRules::Reply::Refused) {
                 Alerts::runModal({Localized::text(QStringLiteral("SMS_Code_Error")),
                                   Localized::text(QStringLiteral("SMS_Retry")),
                                   {Localized::text(QStringLiteral("OK"))}});
             } else {
                 alertFailure(QStringLiteral("Recycle_Code_Check_Failed"), reply);
             }
         });
}
