#pragma once
// Tab 5 of the recycling flow: the customer's phone number, a 60-second wait
// before the code may be sent again, and the partner's check of the code.
// The wait runs only while the page is shown.
#include "flows/RecyclePage.h"
#include <QTimer>

class QLineEdit;

class SMSVerificationViewController : public RecyclePage {
    Q_OBJECT
public:
    explicit SMSVerificationViewController(QWidget *parent = nullptr);

    void startTimer();
    void timerFired();
    void stopAutoRun();
    void resendSMS();
    void controlTextDidChange();
    void NextButtonClicked();
    void PreviousButtonClicked() { postTab(4); }

    // From the customer data page: the partner took the data or not, sent
    // the code or not.
    void profileSent(bool accepted);
    void smsSent(bool sent);

    int currSecond() const { return m_countdown.second(); }
    bool isCounting() const { return m_timer.isActive(); }

    QLabel *TitleLabel() const { return m_title; }
    QLabel *hintLabel() const { return m_hint; }
    QLabel *phoneNumberLabel() const { return m_phone; }
    QLabel *CountDownLabel() const { return m_countDownLabel; }
    QLineEdit *SMSCodeTF() const { return m_code; }
    QPushButton *ResendSMSButton() const { return m_resend; }
    QPushButton *NextButton() const { return m_next; }
    QPushButton *PreviousButton() const { return m_previous; }

protected:
    void viewWillAppear() override;
    void viewWillDisappear() override;

private:
    void updateResend();

    QLabel *m_title = nullptr, *m_hint = nullptr, *m_phone = nullptr, *m_countDownLabel = nullptr;
    QLineEdit *m_code = nullptr;
    QPushButton *m_resend = nullptr, *m_next = nullptr, *m_previous = nullptr;
    QTimer m_timer;
    RecycleRules::SmsCountdown m_countdown;
    bool m_profileAccepted = false;
    bool m_waitOver = false;   // the countdown ended (or a send failed)
    bool m_checking = false;
};
