// Keys of this machine's keyboard reach the keyboard item as the Mac key code
// of the same key: real key presses sent to the X server through its test
// extension, as a keyboard would. Runs under the xcb platform (the suite's
// xvfb-run gives it a display); without a display it fails.
#include "autotests/support/ProfileVariant.h"
#include "autotests/support/UiExam.h"
#include "core/app/TopViewController.h"
#include "core/base/AutoRunControl.h"
#include "tests/input/KeyboardSum.h"
#include <QHBoxLayout>
#include <QPushButton>
#include "core/base/Settings.h"
#include "platform/MacKeyTable.h"
#include "tests/input/KeyboardViewController.h"
#include "autotests/support/XTestCalls.h"
#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(MacKeyTable, ReadsTheShippedTableAndSkipsBadLines)
{
    const MacKeyTable &t =
        MacKeyTable::fromFile(Settings::instance().resourceDir + "/tables/X11KeycodeToMacKeyCode.txt");
    const struct {
        quint32 x11;
        int mac;
    } cases[] = {
        {38, 0},    {9, 53},    {50, 56},   {64, 58},   {133, 55},  {95, 103},  {96, 111},
        {94, 10},   {132, 93},  {124, 127}, {119, 117}, {130, 104}, {131, 102},   // a Mac JIS keyboard's kana and eisu (Lang1, Lang2)
        {101, 104}, {102, 102},   // and a PC JIS keyboard's
    };
    for (const auto &c : cases) EXPECT_EQ(t.macKeyCode(c.x11).value_or(-1), c.mac) << c.x11;
    EXPECT_FALSE(t.macKeyCode(78));   // scroll lock: no Mac key
    const MacKeyTable small = MacKeyTable::fromText("38 0 # a\nbad line\n40 2 extra\n41 70000\n  39   1\n");
    EXPECT_EQ(small.size(), 2);
    EXPECT_EQ(small.macKeyCode(39).value_or(-1), 1);
}

// A MacBook whose keyboard only this machine's keys can work: no played operator.
struct RealKeyboardMac {
    RealKeyboardMac()
        : variant(QStringLiteral("macbookair-m1"), QStringLiteral("input"),
                  [](QJsonObject &o) { o.remove(QStringLiteral("Keyboard")); })
    {
    }
    ProfileVariant variant;
};

TEST(RealKeys, AKeyPressedUnderXLightsItsMacKey)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
        << "this test needs the xcb platform and a display";
    Display *display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr) << "no X display";

    UiExam::reset();
    // Without the played operator, whose script lights these keys too.
    RealKeyboardMac mac;
    ASSERT_TRUE(mac.variant.ok());
    ASSERT_TRUE(UiExam::loadMachine(mac.variant.path()));
    UiExam::setUpExam(UiExam::macBookProItems());
    KeyboardViewController page;
    page.show();
    page.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page, 60000));
    page.StartButtonPressed();

    const struct {
        unsigned x11;
        quint16 mac;
    } keys[] = {{38, 0}, {50, 56}, {95, 103}};   // a, left shift, F11
    for (const auto &k : keys) {
        XTestFakeKeyEvent(display, k.x11, 1, 0);
        XTestFakeKeyEvent(display, k.x11, 0, 0);
        XSync(display, 0);
        EXPECT_TRUE(QTest::qWaitFor([&] { return page.keyLit(k.mac); }, 60000)) << k.x11;
        EXPECT_EQ(page.KeycodeLabel()->text(), QString::number(k.mac));
    }
    EXPECT_EQ(page.keys().sum(), 0 + 56 + 103);
    XCloseDisplay(display);
    UiExam::reset();
}

// The X11 key code of the key in the place of each Mac key of the layout.
QHash<quint16, unsigned> x11KeysOf(int layout)
{
    const MacKeyTable &t =
        MacKeyTable::fromFile(Settings::instance().resourceDir + "/tables/X11KeycodeToMacKeyCode.txt");
    QHash<quint16, unsigned> out;
    for (unsigned x11 = 8; x11 < 256; ++x11)
        if (const auto mac = t.macKeyCode(x11)) out.insert(*mac, x11);   // the later (a Mac keyboard's) wins
    if (layout == KeyboardSum::ISO) {
        // On a Mac ISO keyboard the key beside 1 is the section key.
        out.insert(10, 49);
        out.insert(50, 94);
    }
    return out;
}

void press(Display *display, unsigned x11)
{
    XTestFakeKeyEvent(display, x11, 1, 0);
    XTestFakeKeyEvent(display, x11, 0, 0);
    XSync(display, 0);
}

TEST(RealKeys, EveryKeyOfEveryLayoutPassesTheKeyboardItem)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
        << "this test needs the xcb platform and a display";
    Display *display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr) << "no X display";
    UiExam::reset();
    RealKeyboardMac mac;
    ASSERT_TRUE(mac.variant.ok());
    ASSERT_TRUE(UiExam::loadMachine(mac.variant.path()));
    UiExam::setUpExam(UiExam::macBookProItems());
    KeyboardViewController page;
    page.resize(980, 760);
    page.show();
    page.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page, 60000));
    // These machines have no kernel input devices: fn is shown as unreadable.
    EXPECT_TRUE(page.keyUnreadable(63));
    EXPECT_TRUE(page.UnreadableKeysLabel()->isVisible());
    EXPECT_TRUE(page.UnreadableKeysLabel()->text().contains("cannot be read on this machine"));
    EXPECT_FALSE(page.keyView(63)->toolTip().isEmpty());

    for (int layout : {KeyboardSum::ANSI, KeyboardSum::JIS, KeyboardSum::ISO}) {
        SCOPED_TRACE(KeyboardSum::layoutName(layout).toStdString());
        while (page.layout() != layout) page.ChangeLayoutButtonClicked();
        page.StartButtonPressed();
        ASSERT_TRUE(page.testing());
        const QHash<quint16, unsigned> x11 = x11KeysOf(layout);
        QList<quint16> keys = KeyboardSum::layoutKeyCodes(layout);
        if (page.hasPowerButton()) keys << KeyboardSum::PowerKeyCode;
        for (quint16 mac : keys) {
            if (mac == 63) continue;   // fn: no key source here
            ASSERT_TRUE(x11.contains(mac)) << mac;
            press(display, x11.value(mac));
            if (mac == 57) press(display, x11.value(mac));   // caps lock back off
            EXPECT_TRUE(QTest::qWaitFor([&] { return page.keys().counted().contains(mac) || !page.testing(); }, 60000))
                << "Mac key " << mac << " from X11 " << x11.value(mac);
            if (page.testing()) { EXPECT_TRUE(page.keyLit(mac)) << mac; }
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return !page.testing(); }, 60000));
        EXPECT_EQ(page.status(), QStringLiteral("Passed")) << "missing: " << page.keys().missing().size();
        EXPECT_EQ(page.keys().unreadable(), QSet<quint16>{63});
    }
    XCloseDisplay(display);
    UiExam::reset();
}

TEST(RealKeys, TabAndSpaceDuringTheKeyboardTestChangeNothingElse)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
        << "this test needs the xcb platform and a display";
    Display *display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr) << "no X display";
    UiExam::reset();
    RealKeyboardMac mac;
    ASSERT_TRUE(UiExam::loadMachine(mac.variant.path()));
    UiExam::setUpExam(UiExam::macBookProItems());
    // The top bar with its AutoRun button beside the page, as in the window.
    QWidget window;
    auto *row = new QHBoxLayout(&window);
    auto *top = new TopViewController(&window);
    auto *page = new KeyboardViewController(&window);
    row->addWidget(top);
    row->addWidget(page, 1);
    window.resize(1280, 800);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 60000));
    page->StartButtonPressed();
    ASSERT_TRUE(page->testing());
    QWidget *focusBefore = QApplication::focusWidget();

    for (int i = 0; i < 3; ++i) {
        press(display, 23);   // Tab
        press(display, 65);   // Space
    }
    // X delivers in order: once a key pressed after them is in, so are they.
    press(display, 38);   // a
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->keyLit(0); }, 60000));
    EXPECT_FALSE(AutoRunControl::AutoRun().Running());
    EXPECT_EQ(QApplication::focusWidget(), focusBefore);
    EXPECT_NE(QApplication::focusWidget(), top->AutoRunButton());
    EXPECT_TRUE(page->testing());   // the run goes on
    EXPECT_TRUE(page->keyLit(48));   // both were keys of the test
    EXPECT_TRUE(page->keyLit(49));

    // Once the run has stopped, the keys work the window as usual again.
    page->StartButtonPressed();
    ASSERT_FALSE(page->testing());
    top->AutoRunButton()->setFocus();
    press(display, 65);
    EXPECT_TRUE(QTest::qWaitFor([] { return AutoRunControl::AutoRun().Running(); }, 60000));
    AutoRunControl::AutoRun().setRunning(false);
    XCloseDisplay(display);
    UiExam::reset();
}

}   // namespace
