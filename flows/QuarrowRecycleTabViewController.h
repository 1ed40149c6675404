#pragma once
// The container of the partner's recycle pages, the last tab of the main tab
// view: tab 0 the price page, tab 1 the partner's web page. It derives from
// the tab view but runs none of the main tab view's set-up (no tab removal,
// no ExamResult reset, no tab list, no tabCount or TabNumber change).
#include "core/base/TabViewController.h"

class QuarrowRecycleViewController;
class QuarrowRecycleWebViewController;

class QuarrowRecycleTabViewController : public TabViewController {
    Q_OBJECT
public:
    explicit QuarrowRecycleTabViewController(QWidget *parent = nullptr);

    QuarrowRecycleViewController *QuarrowRecycleView() const { return m_price; }
    QuarrowRecycleWebViewController *QuarrowWebView() const { return m_web; }

    // "UpdateQuarrowTab" {"tab", "orderID"}.
    void updateQuarrowTab(const QVariantMap &userInfo);

protected:
    void hideEvent(QHideEvent *event) override;

private:
    QuarrowRecycleViewController *m_price = nullptr;
    QuarrowRecycleWebViewController *m_web = nullptr;
};
