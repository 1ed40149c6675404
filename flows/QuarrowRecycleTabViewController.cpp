/*
 * Holds the partner's price page and web page as tabs 0 and 1 and moves between them. Next on the
 * price page hands its order, callback address and price to the web page and selects it; the web
 * page's way back flags the price page and selects tab 0. Other code switches tabs by posting
 * "UpdateQuarrowTab", and each real hide returns the container to the price page.
 */
#include "flows/QuarrowRecycleTabViewController.h"
#include "core/base/NotificationCenter.h"
#include "flows/QuarrowRecycleViewController.h"
#include "flows/QuarrowRecycleWebViewController.h"
#include <QHideEvent>
#include <QTimer>

QuarrowRecycleTabViewController::QuarrowRecycleTabViewController(QWidget *parent) : TabViewController(false, parent)
{
    setObjectName(QStringLiteral("QuarrowRecycleTabViewController"));
    m_price = new QuarrowRecycleViewController;
    m_web = new QuarrowRecycleWebViewController;
    addTabItem(QStringLiteral("QuarrowRecycleView"), m_price);
    addTabItem(QStringLiteral("QuarrowWebView"), m_web);
    viewDidLoad();
    NotificationCenter::defaultCenter().addObserver(this, QStringLiteral("UpdateQuarrowTab"),
                                                    [this](const QVariantMap &u) { updateQuarrowTab(u); });
    connect(m_price, &QuarrowRecycleViewController::segueToRecycleWebView, this,
            [this](const QString &orderID, const QString &callbackUrl) {
                // The web page gets the price page's current price along with the order and
                // callback address.
                m_web->handOver(orderID, callbackUrl, m_price->RecyclePrice());
                selectTab(1);
            });
    connect(m_web, &QuarrowRecycleWebViewController::backToCorvane, this, [this] {
        // The flag makes the price page's next complete showing keep the price shown instead of
        // asking the partner again.
        m_price->setBackFromWeb(true);
        selectTab(0);
    });
}

void QuarrowRecycleTabViewController::updateQuarrowTab(const QVariantMap &userInfo)
{
    const int tab = userInfo.value(QStringLiteral("tab")).toInt();
    const QString orderID = userInfo.value(QStringLiteral("orderID")).toString();
    // Deferred to the next event-loop turn; a missing "tab" reads as 0, the price page, only tab 1
    // takes the orderID, and an already selected tab is left alone.
    QTimer::singleShot(0, this, [this, tab, orderID] {
        if (selectedIndex() == tab) return;
        if (tab == 1) m_web->setOrderID(orderID);
        selectTab(tab);
    });
}

void QuarrowRecycleTabViewController::hideEvent(QHideEvent *event)
{
    TabViewController::hideEvent(event);
    if (event->spontaneous()) return;
    // The next visit starts at the price page. Not while the pages are still
    // being hidden: the price page would appear in the background and price
    // again, and every pricing is a new order with the partner.
    QTimer::singleShot(0, this, [this] {
        // Checked on the later turn, so a container shown again meanwhile keeps its tab.
        if (!isVisible() && selectedIndex() != 0) selectTab(0);
    });
}
