/*
 * Tab 0 page: on each appearance it refreshes the machine summary and focuses the store-code
 * field. Start, or Return in the field, posts the code together with the exam summary and the
 * machine facts, and the reply decides between an alert and moving on. Start stays disabled from
 * the send until storeCodeReplied runs, and that method re-enables it before anything else.
 */
#include "flows/RecycleviewController.h"
#include "core/base/Alerts.h"
#include "core/base/AppDelegate.h"
#include "core/base/Localized.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

RecycleviewController::RecycleviewController(QWidget *parent)
    : RecyclePage(QStringLiteral("RecycleviewController"), parent)
{
    m_title = addTitle(QStringLiteral("TitleTextField"), QStringLiteral("Recycle"));
    m_summary = addMachineSummary();

    auto *codeRow = new QHBoxLayout();
    m_storeCodeLabel = makeLabel(this, QStringLiteral("StoreCodeLabel"), 18, true);
    m_storeCodeLabel->setText(Localized::text(QStringLiteral("Store_Code")));
    m_storeCode = new QLineEdit(this);
    m_storeCode->setObjectName(QStringLiteral("StoreCodeField"));
    m_storeCode->setMinimumHeight(40);
    QFont f = m_storeCode->font();
    f.setPointSize(18);
    m_storeCode->setFont(f);
    codeRow->addWidget(m_storeCodeLabel);
    codeRow->addWidget(m_storeCode, 1);
    pageLayout()->addLayout(codeRow);

    m_start = new QPushButton(Localized::text(QStringLiteral("Start")), this);
    m_start->setObjectName(QStringLiteral("StartButton"));
    m_start->setMinimumSize(200, 56);
    m_start->setStyleSheet(QStringLiteral("QPushButton { background-color: rgb(249, 129, 114); color: white;"
                                          " font-weight: bold; font-size: 30pt; border: none; border-radius: 3px;"
                                          " padding: 4px 24px; }"
                                          "QPushButton:disabled { background-color: rgb(211, 211, 211); }"));
    auto *buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(m_start);
    buttons->addStretch(1);
    pageLayout()->addStretch(1);
    pageLayout()->addLayout(buttons);

    connect(m_start, &QPushButton::clicked, this, [this] { startButtonClicked(); });
    // Return in the code field presses Start.
    connect(m_storeCode, &QLineEdit::returnPressed, this, [this] {
        // Checking isEnabled keeps Return from posting a second order while one is pending.
        if (m_start->isEnabled()) m_start->click();
    });
}

void RecycleviewController::viewWillAppear()
{
    showTestStatus(m_summary, testStatus());
    // The exterior counts as checked when any visual_exam code is stored.
    showExteriorStatus(m_summary, !RecycleRules::visualExam(AppDelegate::shared().ExteriorResult).isEmpty());
    m_storeCode->setFocus();
}

int RecycleviewController::testStatus() const { return RecycleRules::notPassedCount(); }

void RecycleviewController::startButtonClicked()
{
    // Only a fully empty text is rejected here; a code of blanks goes to the partner.
    if (m_storeCode->text().isEmpty()) {
        m_storeCode->clear();
        Alerts::runModal({Localized::text(QStringLiteral("Store_Code_ALERT")),
                          Localized::text(QStringLiteral("Store_Code_ALERT_INFO")),
                          {Localized::text(QStringLiteral("OK"))}});
        return;
    }
    postStoreCode();
}

void RecycleviewController::postStoreCode()
{
    // One order per press: Start waits for the partner's answer.
    m_start->setEnabled(false);
    // sortResults turns ExamResult into the four code lists the body carries.
    const QJsonObject body = RecycleRules::storeCodeBody(PartnerPricing::sortResults(AppDelegate::shared().ExamResult),
                                                         RecycleRules::currentMachineFacts(), m_storeCode->text());
    send(RecycleRules::RecycleDataPath, body, QStringLiteral("enter_store_code"),
         [this](const RecycleRules::Reply &reply) { storeCodeReplied(reply); });
}

void RecycleviewController::storeCodeReplied(const RecycleRules::Reply &reply)
{
    // Re-enabled before any check, so every outcome, whether an alert, a failure or success,
    // leaves Start pressable again.
    m_start->setEnabled(true);
    // A refusal with result -1 is handled like an empty code: the field is cleared and the
    // store-code alert is shown instead of the general failure alert.
    if (reply.kind == RecycleRules::Reply::Refused && reply.result == -1) {
        m_storeCode->clear();
        Alerts::runModal({Localized::text(QStringLiteral("Store_Code_ALERT")),
                          Localized::text(QStringLiteral("Store_Code_ALERT_INFO")),
                          {Localized::text(QStringLiteral("OK"))}});
        return;
    }
    const RecycleRules::StoreCodeOutcome o = RecycleRules::storeCodeOutcome(reply.object, reply.body);
    // Later pages send the order's ids: an answer without them cannot go on,
    // nor one whose price is no amount.
    if (reply.kind != RecycleRules::Reply::Accepted || !RecycleRules::isId(o.orderId) || !RecycleRules::isId(o.userId)
        || o.priceRefused) {
        alertFailure(QStringLiteral("Recycle_Store_Code_Failed"), reply);
        return;
    }
    AppDelegate &d = AppDelegate::shared();
    d.orderID = o.orderId;
    d.userID = o.userId;
    // The price may be absent; it is stored as unset rather than as 0.
    d.EvaluatedPrice = o.price;
    // The tab switch comes last, after the shared state holds the new order's ids and price.
    postTab(1);
}
