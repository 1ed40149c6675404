#pragma once
// The five-finger touch item: passes at the first touch-began event with
// exactly five fingers on the trackpad (FiveFingerRule). Trackpad fingers come
// from the simulated Mac; Linux gives an application no raw touchpad fingers.
#include "platform/InputEvents.h"
#include "tests/common/ItemPage.h"
#include "tests/input/InputRules.h"

class QLabel;

class FiveFingerTouchViewController : public ItemPage {
    Q_OBJECT
public:
    static ItemSpec itemSpec();
    explicit FiveFingerTouchViewController(QWidget *parent = nullptr);

    void touchesBeganWithEvent(const QList<QPointF> &touching);
    bool labelOrange() const { return m_rule.passed(); }
    bool picturesShown() const;
    QLabel *fiveFingerTouchLabel() const { return m_label; }

private:
    void start();
    void showPictures(bool on);
    void paintLabel();
    FiveFingerRule m_rule;
    QLabel *m_label = nullptr;
    QList<QLabel *> m_pictures;
};
