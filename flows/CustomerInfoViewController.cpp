/*
 * Builds a form of six labelled line edits. Next stays enabled only while the five fields that
 * make up a Customer are complete. On Next, the page sends the profile to the partner and, once
 * the partner accepts it, asks for the SMS code. Each reply is emitted as a signal, and a failure
 * shows an alert. A refused profile also brings the user back to this tab.
 */
#include "flows/CustomerInfoViewController.h"
#include "core/base/AppDelegate.h"
#include "core/base/Localized.h"
#include <QVBoxLayout>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

CustomerInfoViewController::CustomerInfoViewController(QWidget *parent)
    : RecyclePage(QStringLiteral("CustomerInfoViewController"), parent)
{
    m_title = addTitle(QStringLiteral("TitleLabel"), QStringLiteral("CustomerInfo"));
    auto *form = new QFormLayout();
    form->setLabelAlignment(Qt::AlignRight);
    // Each field is created with its localized label and wired so that any edit checks again
    // whether Next may be enabled.
    const auto field = [&](const char *name, const char *titleKey) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setMinimumHeight(36);
        QFont f = edit->font();
        f.setPointSize(16);
        edit->setFont(f);
        QLabel *title = makeLabel(this, QString(), 16, true);
        title->setText(Localized::text(QString::fromLatin1(titleKey)));
        form->addRow(title, edit);
        connect(edit, &QLineEdit::textChanged, this, [this] { controlTextDidChange(); });
        return edit;
    };
    m_name = field("NameTF", "Customer_Name");
    m_address = field("AddressTF", "Customer_Address");
    m_idNumber = field("IDNumberTF", "Customer_IDNumber");
    m_phone = field("PhoneTF", "Customer_Phone");
    m_email = field("EmailTF", "Customer_Email");
    m_remark = field("RemarkTF", "Customer_Remark");
    pageLayout()->addLayout(form);
    m_previous = flowButton(this, QStringLiteral("PreviousButton"), QStringLiteral("Previous"), true);
    // Next starts disabled; controlTextDidChange enables it once the fields are complete.
    m_next = flowButton(this, QStringLiteral("NextButton"), QStringLiteral("Next"), false);
    addButtonRow({m_previous, m_next}, true);
    connect(m_next, &QPushButton::clicked, this, [this] { NextButtonClicked(); });
    connect(m_previous, &QPushButton::clicked, this, [this] { PreviousButtonClicked(); });
}

void CustomerInfoViewController::viewWillAppear() { m_name->setFocus(); }

RecycleRules::Customer CustomerInfoViewController::customer() const
{
    return {m_name->text(), m_address->text(), m_idNumber->text(), m_phone->text(), m_email->text()};
}

// Runs on every text change in any field.
void CustomerInfoViewController::controlTextDidChange() { setFlowEnabled(m_next, customer().complete()); }

void CustomerInfoViewController::NextButtonClicked()
{
    const RecycleRules::Customer c = customer();
    // Guards callers other than the enabled button: nothing is stored or sent for incomplete data.
    if (!c.complete()) return;
    c.registerAsSecrets();
    AppDelegate::shared().PhoneNum = c.phone;
    send(RecycleRules::RecycleDataPath, RecycleRules::profileBody(c), QStringLiteral("profile"),
         [this](const RecycleRules::Reply &reply) {
             const bool accepted = reply.kind == RecycleRules::Reply::Accepted;
             emit profileSent(accepted);
             if (accepted) {
                 sendSMS();
                 return;
             }
             // Back to the data, so that it can be corrected and sent again.
             postTab(4);
             alertFailure(QStringLiteral("Recycle_Profile_Failed"), reply);
         });
    // The SMS tab is shown at once, before the partner replies; the callback above may later move
    // back to tab 4.
    postTab(5);
}

void CustomerInfoViewController::sendSMS()
{
    send(RecycleRules::RecycleDataPath, RecycleRules::sendSmsBody(), QStringLiteral("send_sms_code"),
         [this](const RecycleRules::Reply &reply) {
             const bool sent = reply.kind == RecycleRules::Reply::Accepted;
             emit smsSent(sent);
             // A failed SMS request leaves the current tab as it is and only shows an alert.
             if (!sent) alertFailure(QStringLiteral("Recycle_SMS_Failed"), reply);
         });
}
