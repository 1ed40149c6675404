#pragma once
// The dead-pixel window: a real full-screen window that shows plain white,
// then plain black, at full display brightness. A click marks a bad pixel (or
// removes the marks under it), the secondary click ends a screen; after the
// black screen the verdict goes out as "ScreenTestPassed" or
// "ScreenTestFailed" and the window closes. The brightness is put back as it
// was however the window closes; a window closed any other way (Escape, the
// window manager) posts no verdict and says so with closedWithoutVerdict.
#include "tests/power_display/DisplayRules.h"
#include <QWidget>
#include <optional>
#include <thread>

class ScreenTestViewController : public QWidget {
    Q_OBJECT
public:
    explicit ScreenTestViewController(QWidget *parent = nullptr);

    DeadPixelScreens &screens() { return m_screens; }
    const DeadPixelScreens &screens() const { return m_screens; }
    // The brightness read when the window appeared; nothing when it could not be read.
    std::optional<float> oldBrightness() const { return m_oldBrightness; }

    void viewDidAppear();
    void viewWillDisappear();
    // Sets the main display's brightness; false when that failed (written to stderr).
    static bool set_brightness(float value);
    void mouseDown(QPointF at);
    void rightMouseDown();
    // Whether the window's buffer shows the current screen and marks in full.
    bool paintedInFull() const;

signals:
    void verdict(bool passed);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // What the whole of the window's buffer shows: the screen and its marks.
    struct Look {
        int screen;
        QList<QPoint> marks;
        bool operator==(const Look &) const = default;
    };
    DeadPixelScreens m_screens;
    std::optional<Look> m_painted;
    std::optional<float> m_oldBrightness;
    bool m_appeared = false;
};

class ScreenTestWindowController : public QWidget {
    Q_OBJECT
public:
    explicit ScreenTestWindowController(QWidget *parent = nullptr);
    ~ScreenTestWindowController() override;

    ScreenTestViewController *contentViewController() const { return m_content; }
    // Before the window is first wanted: makes its native window and its
    // screen-sized buffer, and has the buffer's memory mapped in on a worker,
    // so that the first full-screen paint does not hold the application while
    // the system provides that memory page by page.
    void prepare();
    // Shows the window on the primary screen and makes it full screen.
    void showWindow();
    bool verdictPosted() const { return m_verdictPosted; }

signals:
    void closedWithoutVerdict();

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void finish(bool passed);
    void waitForBuffer();
    ScreenTestViewController *m_content;
    std::thread m_touchBuffer;   // prepare()'s worker; joined before the buffer goes
    bool m_verdictPosted = false;
    bool m_closed = false;
};
