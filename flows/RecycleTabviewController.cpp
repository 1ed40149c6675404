/*
 * Builds the eight recycling pages into one tab container, in the order that gives each page its
 * tab index. It wires the customer page's profile and SMS signals to the SMS page. Any sender can
 * switch tabs by posting "RecycleTabUpdated" with a "tab" number, and the switch is deferred to
 * the event loop.
 */
#include "flows/RecycleTabviewController.h"
#include "core/base/NotificationCenter.h"
#include "flows/ConfirmPriceViewController.h"
#include "flows/ConfirmTestResultViewController.h"
#include "flows/CustomerInfoViewController.h"
#include "flows/EvaluateViewController.h"
#include "flows/RecycleResultViewController.h"
#include "flows/RecycleviewController.h"
#include "flows/SMSVerificationViewController.h"
#include "flows/UploadIdPhotoViewController.h"
#include <QTimer>

RecycleTabviewController::RecycleTabviewController(QWidget *parent) : TabViewController(false, parent)
{
    setObjectName(QStringLiteral("RecycleTabviewController"));
    m_store = new RecycleviewController;
    m_evaluate = new EvaluateViewController;
    m_price = new ConfirmPriceViewController;
    m_result = new ConfirmTestResultViewController;
    m_customer = new CustomerInfoViewController;
    m_sms = new SMSVerificationViewController;
    m_photos = new UploadIdPhotoViewController;
    m_finish = new RecycleResultViewController;
    addTabItem(QStringLiteral("ChooseStoreTab"), m_store);
    addTabItem(QStringLiteral("EvaluatePriceTab"), m_evaluate);
    addTabItem(QStringLiteral("EnterPriceTab"), m_price);
    addTabItem(QStringLiteral("ComfirmResultTab"), m_result);
    addTabItem(QStringLiteral("CustomerInfoTab"), m_customer);
    addTabItem(QStringLiteral("SmsVerificationTab"), m_sms);
    addTabItem(QStringLiteral("UploadIdTab"), m_photos);
    addTabItem(QStringLiteral("FinishTab"), m_finish);
    viewDidLoad();
    // The SMS page learns whether the partner took the customer's data and
    // sent a code: only then may a code be asked for again.
    connect(m_customer, &CustomerInfoViewController::profileSent, m_sms, &SMSVerificationViewController::profileSent);
    connect(m_customer, &CustomerInfoViewController::smsSent, m_sms, &SMSVerificationViewController::smsSent);
    NotificationCenter::defaultCenter().addObserver(this, QStringLiteral("RecycleTabUpdated"),
                                                    [this](const QVariantMap &u) { updateTab(u); });
}

void RecycleTabviewController::updateTab(const QVariantMap &userInfo)
{
    bool ok = false;
    const int tab = userInfo.value(QStringLiteral("tab")).toInt(&ok);
    // Rejects a missing or non-numeric "tab" and any index outside 0 to count()-1; the text "3"
    // converts and is taken.
    if (!ok || tab < 0 || tab >= count()) return;
    // Deferred so that a page posting from its own handler finishes before the switch. The timer's
    // context is this, so the call is dropped if the container is destroyed first, and an already
    // selected tab is not selected again.
    QTimer::singleShot(0, this, [this, tab] {
        if (selectedIndex() != tab) selectTab(tab);
    });
}
