// The display item in a real window under X: the dead-pixel window fills the
// X screen, the operator's clicks reach it through the X server's test
// extension (as a mouse's would), and what the screen shows is read back from
// the X server. Runs under the xcb platform (the suite's xvfb-run gives it a
// display); without a display it fails.
#include "autotests/support/DisplayFixture.h"
#include "autotests/support/UiExam.h"
#include "tests/power_display/DisplayViewController.h"
#include "tests/power_display/ScreenTestWindowController.h"
#include "autotests/support/XTestCalls.h"
#include <QGuiApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace {

constexpr unsigned long XK_Control_L = 0xffe3;

// What the X screen shows at a point.
QColor shownAt(QPoint at)
{
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    return shot.pixelColor(at);
}

class RealDisplayTest : public DisplayFixture {
protected:
    void SetUp() override
    {
        ItemPageFixture::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
            << "this test needs the xcb platform and an X display (QT_QPA_PLATFORM=xcb, DISPLAY set)";
        x = XOpenDisplay(nullptr);
        ASSERT_NE(x, nullptr) << "no X display: run it under xvfb-run";
    }
    void TearDown() override
    {
        if (x) XCloseDisplay(x);
        ItemPageFixture::TearDown();
    }

public:
    // A click of this machine's mouse at a point of the X screen: button 1 the
    // primary, 3 the secondary; with Control held when asked.
    void click(QPoint at, unsigned button, bool control = false)
    {
        const unsigned ctrl = unsigned(XKeysymToKeycode(x, XK_Control_L));
        XTestFakeMotionEvent(x, -1, at.x(), at.y(), 0);
        if (control) XTestFakeKeyEvent(x, ctrl, 1, 0);
        XTestFakeButtonEvent(x, button, 1, 0);
        XTestFakeButtonEvent(x, button, 0, 0);
        if (control) XTestFakeKeyEvent(x, ctrl, 0, 0);
        XSync(x, 0);
    }

    Display *x = nullptr;
};

// The display page's Start, pressed with the mouse; the dead-pixel window up and filling the screen.
ScreenTestWindowController *startFromTheButton(RealDisplayTest &t, DisplayViewController *p)
{
    p->activateWindow();
    if (!QTest::qWaitForWindowExposed(p, 60000)) return nullptr;
    QPushButton *start = p->StartButton();
    t.click(start->mapToGlobal(start->rect().center()), 1);
    if (!QTest::qWaitFor([&] { return p->screenTestWindow() != nullptr; }, 60000)) return nullptr;
    ScreenTestWindowController *w = p->screenTestWindow();
    if (!QTest::qWaitForWindowExposed(w, 60000)) return nullptr;
    return w;
}

// The dead-pixel window has the keyboard: X's focus and the view's. (The
// window is transient for the page's, and QWindow::isActive() already holds
// while the page's window has the focus, so qWaitForWindowActive does not
// wait for this one's own activation.)
bool takesTheKeyboard(ScreenTestWindowController *w)
{
    return QTest::qWaitFor(
        [w] { return QGuiApplication::focusWindow() == w->windowHandle() && w->contentViewController()->hasFocus(); },
        60000);
}

TEST_F(RealDisplayTest, PassesWithNoMarkAndFailsWithOneLeftOnBlackOnEveryMacProfile)
{
    // The secondary click as a right click, or as a Control-click.
    const struct {
        const char *profile;
        bool controlClick;
    } machines[] = {{"macbookpro-intel-touchbar", false}, {"macbookair-m1", true}, {"imac-intel", false}};
    int updates = 0;
    for (const auto &m : machines) {
        SCOPED_TRACE(m.profile);
        const auto secondary = [&](QPoint at) {
            if (m.controlClick) click(at, 1, true);
            else click(at, 3);
        };
        for (bool markLeft : {false, true}) {
            SCOPED_TRACE(markLeft ? "a mark left on black" : "no mark left");
            auto *p = open<DisplayViewController>(QLatin1String(m.profile));
            const std::optional<float> before = brightnessNow();
            ASSERT_TRUE(before);
            ScreenTestWindowController *w = startFromTheButton(*this, p);
            ASSERT_TRUE(w) << "Start opens the dead-pixel window at once";
            QPointer<ScreenTestWindowController> guard(w);
            ScreenTestViewController *view = w->contentViewController();
            const QRect screen = QGuiApplication::primaryScreen()->geometry();
            EXPECT_TRUE(w->isFullScreen());
            EXPECT_EQ(w->geometry(), screen) << "the window fills the screen";
            EXPECT_EQ(brightnessNow(), 1.0f);
            EXPECT_FALSE(p->timerActive());

            // White: a mark made and removed again does not count; the screen shows it.
            const QPoint spot = screen.center();
            EXPECT_EQ(shownAt(spot), QColor(Qt::white));
            click(spot, 1);
            ASSERT_TRUE(QTest::qWaitFor([&] { return view->screens().marks().size() == 1; }, 60000));
            EXPECT_EQ(view->screens().marks().first(), view->mapFromGlobal(spot));
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return shownAt(spot + QPoint(9, 0)).red() > 200 && shownAt(spot + QPoint(9, 0)).green() < 100; },
                60000))
                << "the mark's red ring is on the screen";
            click(spot + QPoint(4, 4), 1);   // within 10 points of its centre
            ASSERT_TRUE(QTest::qWaitFor([&] { return view->screens().marks().isEmpty(); }, 60000));
            secondary(spot);
            ASSERT_TRUE(QTest::qWaitFor([&] { return view->screens().process() == DeadPixelScreens::Black; }, 60000));
            EXPECT_EQ(row("Display"), -1) << "no verdict after the white screen";
            EXPECT_TRUE(QTest::qWaitFor([&] { return shownAt(spot) == QColor(Qt::black); }, 60000));

            // Black: one mark left fails the item.
            if (markLeft) {
                click(screen.topLeft() + QPoint(320, 240), 1);
                ASSERT_TRUE(QTest::qWaitFor([&] { return view->screens().marks().size() == 1; }, 60000));
            }
            secondary(spot);
            ASSERT_TRUE(QTest::qWaitFor([&] { return guard.isNull(); }, 60000))
                << "the window closes after the black screen";
            expectVerdictReported(p, markLeft, before, updates);
            if (HasFatalFailure()) return;
            page.reset();
        }
    }
}

// Escape on this machine's keyboard reaches the full-screen window (it has the
// keyboard focus) and leaves it without a verdict: nothing reported, the
// brightness back, the countdown running again.
TEST_F(RealDisplayTest, EscapeFromTheKeyboardLeavesWithoutAVerdict)
{
    auto *p = open<DisplayViewController>();
    const std::optional<float> before = brightnessNow();
    ScreenTestWindowController *w = startFromTheButton(*this, p);
    ASSERT_TRUE(w);
    QPointer<ScreenTestWindowController> guard(w);
    ASSERT_TRUE(takesTheKeyboard(w)) << "the dead-pixel window takes the keyboard";
    const unsigned escape = unsigned(XKeysymToKeycode(x, 0xff1b));
    XTestFakeKeyEvent(x, escape, 1, 0);
    XTestFakeKeyEvent(x, escape, 0, 0);
    XSync(x, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return guard.isNull(); }, 60000)) << "Escape closes the window";
    EXPECT_EQ(row("Display"), -1);
    EXPECT_EQ(brightnessNow(), before);
    EXPECT_TRUE(p->testing());
    EXPECT_TRUE(p->timerActive());
}

// Each full-screen paint holds the application: the window is painted in full
// once when it is shown (not again for the update its showing queues, for the
// keyboard focus or for becoming the active window), and again only when what
// it shows changes, which still reaches the screen.
TEST_F(RealDisplayTest, PaintedOnceWhenShownAndAgainOnlyWhenItsLookChanges)
{
    struct PaintCount : QObject {
        int full = 0;
        bool eventFilter(QObject *o, QEvent *e) override
        {
            auto *view = qobject_cast<ScreenTestViewController *>(o);
            if (view && e->type() == QEvent::Paint
                && static_cast<QPaintEvent *>(e)->region().contains(view->rect().center()))
                ++full;
            return false;
        }
    } paints;
    qApp->installEventFilter(&paints);
    auto *p = open<DisplayViewController>();
    ScreenTestWindowController *w = startFromTheButton(*this, p);
    ASSERT_TRUE(w);
    ASSERT_TRUE(takesTheKeyboard(w));
    ScreenTestViewController *view = w->contentViewController();
    const QPoint spot = QGuiApplication::primaryScreen()->geometry().center();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownAt(spot) == QColor(Qt::white); }, 60000));
    QTest::qWait(300);   // whatever the showing queued has come by now
    EXPECT_EQ(paints.full, 1) << "one full paint for the showing";

    // A mark made and removed: the ring appears and goes again.
    const QPoint ring = spot + QPoint(9, 0);
    click(spot, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownAt(ring).green() < 100; }, 60000)) << "the ring is shown";
    click(spot, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->screens().marks().isEmpty(); }, 60000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownAt(ring) == QColor(Qt::white); }, 60000)) << "the ring is gone";
    // The black screen reaches the screen whole.
    click(spot, 3);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownAt(QPoint(5, 5)) == QColor(Qt::black); }, 60000));
    qApp->removeEventFilter(&paints);
}

}   // namespace
