#pragma once
// The partner's web page, tab 1 of the partner recycle tab: locks the rest of
// the application, prices again and opens the partner's page from the reply.
// The partner's page ends the visit with its "end" marker (the final address
// opens in the browser and the application ends) or its "back" marker (the
// recycle ends and the list comes back). Markers act only for main-frame
// navigations from the partner's own origin.
#include "flows/PartnerPricing.h"
#include <QWidget>

class QPushButton;
class WebPane;

class QuarrowRecycleWebViewController : public QWidget {
    Q_OBJECT
public:
    explicit QuarrowRecycleWebViewController(QWidget *parent = nullptr);

    void setOrderID(const QString &id) { m_orderID = id; }
    void setCallbackUrl(const QString &url) { m_callbackUrl = url; }
    // The price page's reply of this visit, handed over as it leads on: the
    // next showing opens its page instead of asking for another order.
    void handOver(const QString &orderID, const QString &callbackUrl, double price)
    {
        m_orderID = orderID;
        m_callbackUrl = callbackUrl;
        m_recyclePrice = price;
        m_handedOver = true;
    }
    QString OrderID() const { return m_orderID; }
    QString CallbackUrl() const { return m_callbackUrl; }
    double RecyclePrice() const { return m_recyclePrice; }

    void getEvaluatedprice();
    WebPane *webPane() const { return m_pane; }
    QPushButton *backButton() const { return m_back; }

    // The decision for one navigation (public for tests).
    bool decide(const QUrl &url);
    // Whether address is a marker of the partner's page: back, or end with a web address.
    static bool isRecycleMarker(const QString &address);

signals:
    // "BackToCorvaneSegue": back to the price page, which then keeps its price.
    void backToCorvane();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void viewWillAppear();
    void pricingReplied(const PartnerRequest::Result &reply);
    void setupWebView();
    void endRecycle(const QString &alertKey);
    void recycleMarker(const QUrl &url);

    WebPane *m_pane = nullptr;
    QPushButton *m_back = nullptr;
    QString m_orderID, m_callbackUrl;
    double m_recyclePrice = 0;
    PartnerPricing::ExamLists m_lists;
    bool m_shown = false;
    bool m_handedOver = false;
    quint64 m_request = 0;
};
