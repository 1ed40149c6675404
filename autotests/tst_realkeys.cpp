// Keys of this machine's keyboard reach the keyboard item as the Mac key code
// of the same key: real key presses sent to the X server through its test
// extension, as a keyboard would. Runs under the xcb platform (the suite's
// xvfb-run gives it a display); without a display it fails.
#include "autotests/support/UiExam.h"
#include "core/base/Settings.h"
#include "platform/MacKeyTable.h"
#include "tests/input/KeyboardViewController.h"
#include <QGuiApplication>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

// The few Xlib and XTest calls needed, declared here so that Xlib's macros
// stay out of the Qt code.
extern "C" {
typedef struct _XDisplay Display;
Display *XOpenDisplay(const char *name);
int XCloseDisplay(Display *display);
int XSync(Display *display, int discard);
int XTestFakeKeyEvent(Display *display, unsigned int keycode, int isPress, unsigned long delay);
}

namespace {

TEST(MacKeyTable, ReadsTheShippedTableAndSkipsBadLines)
{
    const MacKeyTable &t =
        MacKeyTable::fromFile(Settings::instance().resourceDir + "/tables/X11KeycodeToMacKeyCode.txt");
    const struct {
        quint32 x11;
        int mac;
    } cases[] = {
        {38, 0},   {9, 53},  {50, 56},  {64, 58},   {133, 55},  {95, 103},
        {96, 111}, {94, 10}, {132, 93}, {124, 127}, {119, 117},
    };
    for (const auto &c : cases) EXPECT_EQ(t.macKeyCode(c.x11).value_or(-1), c.mac) << c.x11;
    EXPECT_FALSE(t.macKeyCode(78));   // scroll lock: no Mac key
    const MacKeyTable small = MacKeyTable::fromText("38 0 # a\nbad line\n40 2 extra\n41 70000\n  39   1\n");
    EXPECT_EQ(small.size(), 2);
    EXPECT_EQ(small.macKeyCode(39).value_or(-1), 1);
}

TEST(RealKeys, AKeyPressedUnderXLightsItsMacKey)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
        << "this test needs the xcb platform and a display";
    Display *display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr) << "no X display";

    UiExam::reset();
    ASSERT_TRUE(UiExam::loadMachine(QStringLiteral("macbookair-m1")));
    UiExam::setUpExam(UiExam::macBookProItems());
    KeyboardViewController page;
    page.show();
    page.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    page.StartButtonPressed();

    const struct {
        unsigned x11;
        quint16 mac;
    } keys[] = {{38, 0}, {50, 56}, {95, 103}};   // a, left shift, F11
    for (const auto &k : keys) {
        XTestFakeKeyEvent(display, k.x11, 1, 0);
        XTestFakeKeyEvent(display, k.x11, 0, 0);
        XSync(display, 0);
        EXPECT_TRUE(QTest::qWaitFor([&] { return page.keyLit(k.mac); }, 5000)) << k.x11;
        EXPECT_EQ(page.KeycodeLabel()->text(), QString::number(k.mac));
    }
    EXPECT_EQ(page.keys().sum(), 0 + 56 + 103);
    XCloseDisplay(display);
    UiExam::reset();
}

}   // namespace
