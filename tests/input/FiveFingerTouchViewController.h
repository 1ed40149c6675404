#pragma once
// The five-finger touch item: passes at the first touch-began event with
// exactly five fingers on the trackpad (FiveFingerRule). Trackpad fingers come
// from the simulated Mac; Linux gives an application no raw touchpad fingers.
#include "platform/InputEvents.h"
#include "tests/common/TestItemViewController.h"
#include "tests/input/InputRules.h"

class QLabel;

class FiveFingerTouchViewController : public TestItemViewController {
    Q_OBJECT
public:
    explicit FiveFingerTouchViewController(QWidget *parent = nullptr);

    void touchesBeganWithEvent(const QList<QPointF> &touching);
    bool labelOrange() const { return m_rule.passed(); }
    bool picturesShown() const;
    QLabel *fiveFingerTouchLabel() const { return m_label; }

protected:
    Swipe swipeMode() const override { return Swipe::None; }
    void itemStart() override;
    void itemStop() override;
    void resetOnAppear() override;
    void cleanUpOnDisappear() override;
    bool handOverAfterFail() const override { return false; }
    void timeOut() override;

private:
    void showPictures(bool on);
    void paintLabel();
    FiveFingerRule m_rule;
    QLabel *m_label = nullptr;
    QList<QLabel *> m_pictures;
};
