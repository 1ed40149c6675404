#pragma once
// Tab 4 of the recycling flow: the customer's data. Next sends it to the
// partner and shows the SMS page at once; only when the partner has taken
// the data does it ask for the SMS code. The typed values are personal data:
// they are masked wherever text leaves the process.
#include "flows/RecyclePage.h"

class QLineEdit;

class CustomerInfoViewController : public RecyclePage {
    Q_OBJECT
public:
    explicit CustomerInfoViewController(QWidget *parent = nullptr);

    void controlTextDidChange();
    void NextButtonClicked();
    void PreviousButtonClicked() { postTab(3); }
    void sendSMS();

    RecycleRules::Customer customer() const;

    QLabel *TitleLabel() const { return m_title; }
    QLineEdit *NameTF() const { return m_name; }
    QLineEdit *AddressTF() const { return m_address; }
    QLineEdit *IDNumberTF() const { return m_idNumber; }
    QLineEdit *PhoneTF() const { return m_phone; }
    QLineEdit *EmailTF() const { return m_email; }
    QLineEdit *RemarkTF() const { return m_remark; }
    QPushButton *NextButton() const { return m_next; }
    QPushButton *PreviousButton() const { return m_previous; }

signals:
    // The partner's answer to the customer data: accepted or not.
    void profileSent(bool accepted);
    // The partner's answer to the SMS request that followed.
    void smsSent(bool sent);

protected:
    void viewWillAppear() override;

private:
    QLabel *m_title = nullptr;
    QLineEdit *m_name = nullptr, *m_address = nullptr, *m_idNumber = nullptr, *m_phone = nullptr, *m_email = nullptr,
              *m_remark = nullptr;
    QPushButton *m_next = nullptr, *m_previous = nullptr;
};
