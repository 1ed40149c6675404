#pragma once
// The left and right click items: the first click of the item's button on
// the page during a run passes it (ClickRule). Real clicks on this machine and
// the simulated Mac's clicks both count; a two-finger swipe to the left moves on.
#include "platform/InputEvents.h"
#include "tests/common/ItemPage.h"
#include "tests/input/InputRules.h"

class QLabel;

class ClickViewController : public ItemPage {
    Q_OBJECT
public:
    bool labelOrange() const { return m_orange; }
    QLabel *resultLabel() const { return m_label; }
    // A mouse-down of a button that reached the page.
    void clicked(MouseButton button);

protected:
    // The common departures of both click items.
    static ItemSpec clickSpec(const QString &key, const QString &name);
    ClickViewController(const ItemSpec &spec, MouseButton button, const QString &labelObjectName, QWidget *parent);
    void mousePressEvent(QMouseEvent *event) override;
    // The item's own start after the common one.
    virtual void startItem() {}
    virtual void resetItem() {}

private:
    void setOrange(bool on);
    ClickRule m_rule;
    QLabel *m_label = nullptr;
    bool m_orange = false;
};
