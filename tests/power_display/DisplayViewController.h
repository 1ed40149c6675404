#pragma once
// The display item: with the built-in screen as the only one attached, the
// dead-pixel window opens full screen (ScreenTestWindowController) and its
// verdict ("ScreenTestPassed" or "ScreenTestFailed") is the item's. The hint
// tells how this machine makes a secondary click. Under auto-run the item
// starts once the operator has read the hint.
#include "tests/common/ItemPage.h"
#include "tests/power_display/DisplayRules.h"
#include <QPointer>

class QLabel;
class QPushButton;
class ScreenTestWindowController;

class DisplayViewController : public ItemPage {
    Q_OBJECT
public:
    static ItemSpec itemSpec();
    explicit DisplayViewController(QWidget *parent = nullptr);

    void detectMonitor();
    void ScreenTestButtonPressed();

    QLabel *HintLabel() const { return m_hint; }
    QPushButton *ScreenTestButton() const { return m_screenTestButton; }
    ScreenTestWindowController *screenTestWindow() const { return m_window; }
    DisplayHint hint() const { return m_currentHint; }

private:
    // A screen the dead-pixel window can fill: the machine lists one and the window system has one.
    static bool screenAttached();
    void noScreen();
    void readHint();
    void askBeforeAutoRun();
    void windowClosedWithoutVerdict();

    QLabel *m_hint = nullptr;
    QPushButton *m_screenTestButton = nullptr;
    QPointer<ScreenTestWindowController> m_window;
    QPointer<ScreenTestWindowController> m_preparedWindow;   // made ahead, not yet shown
    DisplayHint m_currentHint;
};
