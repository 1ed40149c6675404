#pragma once
// The partner's price page, tab 0 of the partner recycle tab: checks that the
// exam and the questionnaire are complete, asks the partner for a price on
// each showing, shows it, and moves on to the partner's web page.
#include "flows/PartnerPricing.h"
#include <QWidget>

class QLabel;
class QPushButton;

class QuarrowRecycleViewController : public QWidget {
    Q_OBJECT
public:
    explicit QuarrowRecycleViewController(QWidget *parent = nullptr);

    void getEvaluatedprice();

    QLabel *TitleLabel() const { return m_title; }
    QLabel *ValueTitleLabel() const { return m_valueTitle; }
    QLabel *PriceLabel() const { return m_price; }
    QLabel *StatusLabel() const { return m_status; }
    QPushButton *NextButton() const { return m_next; }
    // A way on when no price came: Retry asks again, Done ends the recycle.
    QPushButton *RetryButton() const { return m_retry; }
    QPushButton *DoneButton() const { return m_done; }

    double RecyclePrice() const { return m_recyclePrice; }
    QString OrderID() const { return m_orderID; }
    QString CallbackUrl() const { return m_callbackUrl; }
    bool BackFromWeb() const { return m_backFromWeb; }
    void setBackFromWeb(bool back) { m_backFromWeb = back; }
    const PartnerPricing::ExamLists &lists() const { return m_lists; }

signals:
    // "segueToRecycleWebView", with the values the web page starts from.
    void segueToRecycleWebView(const QString &orderID, const QString &callbackUrl);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void viewWillAppear();
    void pricingReplied(const PartnerRequest::Result &reply);
    void resultsNotDelivered();
    void setStatus(const QString &key);

    QLabel *m_title = nullptr, *m_valueTitle = nullptr, *m_price = nullptr, *m_status = nullptr,
           *m_priceTitle = nullptr;
    QPushButton *m_next = nullptr, *m_retry = nullptr, *m_done = nullptr;
    double m_recyclePrice = 0;
    QString m_orderID, m_callbackUrl;
    PartnerPricing::ExamLists m_lists;
    bool m_backFromWeb = false;
    bool m_shown = false;
    quint64 m_request = 0;   // only the newest request's reply is applied
};
