#pragma once
// The recycling partner's flow: eight pages switched by "RecycleTabUpdated"
// {"tab": 0-7}, the switch made on the next turn of the event loop. In this
// edition nothing of the application selects the container; it is built
// whole and reached by the notification.
#include "core/base/TabViewController.h"

class RecycleviewController;
class EvaluateViewController;
class ConfirmPriceViewController;
class ConfirmTestResultViewController;
class CustomerInfoViewController;
class SMSVerificationViewController;
class UploadIdPhotoViewController;
class RecycleResultViewController;

class RecycleTabviewController : public TabViewController {
    Q_OBJECT
public:
    explicit RecycleTabviewController(QWidget *parent = nullptr);

    RecycleviewController *ChooseStoreTab() const { return m_store; }
    EvaluateViewController *EvaluatePriceTab() const { return m_evaluate; }
    ConfirmPriceViewController *EnterPriceTab() const { return m_price; }
    ConfirmTestResultViewController *ComfirmResultTab() const { return m_result; }
    CustomerInfoViewController *CustomerInfoTab() const { return m_customer; }
    SMSVerificationViewController *SmsVerificationTab() const { return m_sms; }
    UploadIdPhotoViewController *UploadIdTab() const { return m_photos; }
    RecycleResultViewController *FinishTab() const { return m_finish; }

    void updateTab(const QVariantMap &userInfo);

private:
    RecycleviewController *m_store = nullptr;
    EvaluateViewController *m_evaluate = nullptr;
    ConfirmPriceViewController *m_price = nullptr;
    ConfirmTestResultViewController *m_result = nullptr;
    CustomerInfoViewController *m_customer = nullptr;
    SMSVerificationViewController *m_sms = nullptr;
    UploadIdPhotoViewController *m_photos = nullptr;
    RecycleResultViewController *m_finish = nullptr;
};
