/*
 * Builds the contact page, where the operator types an email and a message and sends them as a
 * feedback report. Showing the page ends an auto-run in progress, selects the page's row and
 * styles the send button; hiding it posts "contactPageDisappeared". Sending reuses the crash
 * reporter's common fields under request type 11. The asynchronous reply either clears the fields
 * and shows a success alert, or logs the text and shows a failure alert.
 */
#include "core/app/FeedbackViewController.h"
#include "core/base/ServiceReply.h"
#include "core/base/Alerts.h"
#include "core/base/AppDelegate.h"
#include "core/base/AutoRunControl.h"
#include "core/base/CrashReporter.h"
#include "core/base/CustomAPI.h"
#include "core/base/Localized.h"
#include "core/base/NotificationCenter.h"
#include "core/base/ZevLogSender.h"
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

// The object names let the fields and the button be found by name; the button's text and style are
// set in viewWillAppear.
ContactViewController::ContactViewController(QWidget *parent) : QWidget(parent)
{
    m_title = new QLabel(Localized::text(QStringLiteral("Contact_Tab_Title")), this);
    QFont titleFont = m_title->font();
    titleFont.setBold(true);
    titleFont.setPointSize(24);
    m_title->setFont(titleFont);
    m_title->setAlignment(Qt::AlignCenter);

    m_email = new QLineEdit(this);
    m_email->setObjectName(QStringLiteral("EmailTextField"));
    m_content = new QLineEdit(this);
    m_content->setObjectName(QStringLiteral("ContentTextField"));
    m_send = new QPushButton(this);
    m_send->setObjectName(QStringLiteral("SendButton"));
    connect(m_send, &QPushButton::clicked, this, &ContactViewController::SendButtonPressed);

    auto *form = new QFormLayout();
    form->addRow(Localized::text(QStringLiteral("Contact_Email")), m_email);
    form->addRow(Localized::text(QStringLiteral("Contact_Content")), m_content);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_title);
    layout->addLayout(form);
    layout->addWidget(m_send, 0, Qt::AlignHCenter);
    layout->addStretch(1);
}

// Empty fields become fixed markers, so feedbackText("", "Hi") gives "Feedback Email: EMAIL NOT
// PROVIDED!\nFeedback Content: Hi".
QString ContactViewController::feedbackText(const QString &email, const QString &content)
{
    return QStringLiteral("Feedback Email: %1").arg(email.isEmpty() ? QStringLiteral("EMAIL NOT PROVIDED!") : email)
           + QStringLiteral("\nFeedback Content: %1")
                 .arg(content.isEmpty() ? QStringLiteral("FEEDBACK CONTENT NOT PROVIDED!") : content);
}

void ContactViewController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous shows from the window system are ignored, and m_shown keeps a repeated show from
    // running viewWillAppear again.
    if (event->spontaneous() || m_shown) return;
    m_shown = true;
    viewWillAppear();
    // viewDidAppear waits for the next event-loop turn and is skipped if the page was hidden
    // before then.
    QTimer::singleShot(0, this, [this] {
        if (m_shown) viewDidAppear();
    });
}

void ContactViewController::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Mirrors showEvent, so viewWillDisappear runs once for each counted show.
    if (event->spontaneous() || !m_shown) return;
    m_shown = false;
    viewWillDisappear();
}

void ContactViewController::viewWillAppear()
{
    AutoRunControl &autoRun = AutoRunControl::AutoRun();
    // Reaching this page while auto-run is running marks the run complete and announces it with
    // "AutoRunComplete".
    if (autoRun.Running()) {
        autoRun.setComplete(true);
        NotificationCenter::defaultCenter().post(QStringLiteral("AutoRunComplete"));
    }
    AppDelegate &d = AppDelegate::shared();
    // Selects the row whose key is "ContactPage" and posts the selection.
    d.setSelectedRowAndPost(d.rowOfKey(QStringLiteral("ContactPage")));

    m_send->setText(Localized::text(QStringLiteral("SendOpinion")));
    m_send->setMinimumHeight(44);
    m_send->setStyleSheet(QStringLiteral("QPushButton { background-color: rgb(143, 226, 149); color: white;"
                                         " font-weight: bold; font-size: 20pt; border: none; border-radius: 3px;"
                                         " padding: 4px 24px; }"));
}

void ContactViewController::viewDidAppear()
{
    ZevLogSender::sharedInstance().addLog(QStringLiteral("Contact View Did Appeared"), LogLevelInfo);
}

void ContactViewController::viewWillDisappear()
{
    NotificationCenter::defaultCenter().post(QStringLiteral("contactPageDisappeared"));
}

void ContactViewController::SendButtonPressed()
{
    // CRASH_LOG set to "Feedback" marks the report as feedback; the reply goes to
    // ContactAPIReplied with an empty user-info map.
    QVariantMap params = UncaughtExceptionHandler::commonReportFields();
    params.insert(QStringLiteral("CRASH_LOG"), QStringLiteral("Feedback"));
    params.insert(QStringLiteral("CRASH_MSG"), feedbackText(m_email->text(), m_content->text()));
    CustomAPI::postToServerWithType(
        11, params, this,
        [this](const QVariantMap &reply, const QVariant &userInfo) { ContactAPIReplied(reply, userInfo); },
        QVariantMap());
}

void ContactViewController::ContactAPIReplied(const QVariantMap &reply, const QVariant &)
{
    // On success the fields are emptied before the alert.
    if (ServiceReply::succeeded(reply)) {
        m_email->clear();
        m_content->clear();
        Alerts::runModal(AlertSpec{Localized::text(QStringLiteral("ALERT_Feedback_Successed")), QString(), {}, false});
        return;
    }
    // The failure log uses the raw field texts, without the markers feedbackText puts in for empty
    // ones, and the fields keep their text.
    const QString text = QStringLiteral("Feedback Email: %1").arg(m_email->text())
                         + QStringLiteral("\nFeedback Content: %1").arg(m_content->text());
    ZevLogSender::sharedInstance().addLog(QStringLiteral("Send feedback failed: %1").arg(text), LogLevelError);
    Alerts::runModal(AlertSpec{Localized::text(QStringLiteral("ALERT_Feedback_Failed")), QString(), {}, false});
}
