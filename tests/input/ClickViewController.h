#pragma once
// The left and right click items: the first click of the item's button on
// the page during a run passes it (ClickRule). Real clicks on this machine and
// the simulated Mac's clicks both count; a two-finger swipe to the left moves on.
#include "platform/InputEvents.h"
#include "tests/common/TestItemViewController.h"
#include "tests/input/InputRules.h"

class QLabel;

class ClickViewController : public TestItemViewController {
    Q_OBJECT
public:
    bool labelOrange() const { return m_orange; }
    QLabel *resultLabel() const { return m_label; }
    // A mouse-down of a button that reached the page.
    void clicked(MouseButton button);
    // The page definition's Fail control (the sender is not used).
    void FailButtonPressed(QObject *sender);
    void FailButtonPressed() override { FailButtonPressed(nullptr); }
    void DoneButtonPressed() override;

protected:
    ClickViewController(MouseButton button, const QString &itemKey, const QString &logName, const QString &titleKey,
                        const QString &labelObjectName, QWidget *parent);
    Swipe swipeMode() const override { return Swipe::NextOnly; }
    bool handOverAfterFail() const override { return false; }
    void itemStart() override;
    void itemStop() override;
    void resetOnAppear() override;
    void cleanUpOnDisappear() override;
    void timeOut() override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void setOrange(bool on);
    ClickRule m_rule;
    QLabel *m_label = nullptr;
    bool m_orange = false;
};
