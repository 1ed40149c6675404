// The item-page life cycle on a stand-in page: countdown, key restart,
// timers only while shown, the toggle, results and hand-over.
#include "autotests/support/UiExam.h"
#include "core/base/NotificationCenter.h"
#include "core/base/TabViewController.h"
#include "core/base/TableRowToTabNum.h"
#include "tests/audio_camera/MicrophoneAndSpeakerViewController.h"
#include "tests/common/ItemPageRegistry.h"
#include "tests/ports/UsbViewController.h"
#include "tests/power_display/DiskSmartViewController.h"
#include <QLabel>
#include <QPushButton>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include "hardware/getDiskInfo.h"
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace {

// Fixture for the item pages: each test starts from a fresh exam holding codes 1008 and 1017 and
// shows at most one USB page at a time, which the fixture owns.
class ItemPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UiExam::reset();
        UiExam::setUpExam({1008, 1017});   // rows: USB, separator, DiskSMART, ...
    }
    void TearDown() override
    {
        // The page is destroyed before the shared state is reset, so it goes while the exam it was
        // shown in still exists.
        page.reset();
        UiExam::reset();
    }
    UsbViewController &shownPage()
    {
        // Assigning a new page destroys any earlier one, so a loop that calls this again gets a
        // fresh, freshly shown page each time.
        page = std::make_unique<UsbViewController>();
        page->show();
        return *page;
    }
    // Looks the row up at each call; a hand-over from USB is expected at row("USB") + 2 because a
    // separator row lies between USB and DiskSMART.
    int row(const char *key) const { return AppDelegate::shared().rowOfKey(QString::fromLatin1(key)); }
    std::unique_ptr<UsbViewController> page;
};

TEST_F(ItemPageTest, CountdownShowsFifteenToZeroAndFailsOnTheSixteenthTick)
{
    UsbViewController &p = shownPage();
    p.StartButtonPressed();
    EXPECT_TRUE(p.testing());
    EXPECT_TRUE(p.timerActive());
    EXPECT_EQ(p.CountDownLabel()->text(), "15");
    // Fifteen ticks count the label down from 15 to 0; only the sixteenth tick times the item out.
    for (int i = 0; i < 15; ++i) p.timerFired();
    EXPECT_EQ(p.CountDownLabel()->text(), "0");
    EXPECT_EQ(AppDelegate::shared().rowStatus(row("USB")), -1);   // still testing
    p.timerFired();   // the time-out
    // After the time-out the row reads 0 and the exam result for "1008" is 0, while the label is
    // set back to 15.
    EXPECT_EQ(AppDelegate::shared().rowStatus(row("USB")), 0);
    EXPECT_EQ(AppDelegate::shared().ExamResult.value("1008"), 0);
    EXPECT_EQ(p.status(), "Failed");
    EXPECT_EQ(p.CountDownLabel()->text(), "15");
    EXPECT_FALSE(p.timerActive());
    EXPECT_FALSE(p.testing());
}

TEST_F(ItemPageTest, KeyPressRestartsTheCountWithoutRedrawing)
{
    UsbViewController &p = shownPage();
    p.StartButtonPressed();
    for (int i = 0; i < 12; ++i) p.timerFired();
    // Twelve ticks from 15 leave 3 seconds.
    EXPECT_EQ(p.currSecond(), 3);
    // The key reaches the page's event monitor, which restarts the count to 15 without redrawing:
    // the label keeps "3" until the next tick shows 14.
    QTest::keyClick(p.StartButton(), Qt::Key_A);
    EXPECT_EQ(p.currSecond(), 15);
    EXPECT_EQ(p.CountDownLabel()->text(), "3");
    p.timerFired();
    EXPECT_EQ(p.CountDownLabel()->text(), "14");
    // A modifier alone counts too, and an idle page only resets its count.
    for (int i = 0; i < 5; ++i) p.timerFired();
    QTest::keyClick(p.StartButton(), Qt::Key_Shift);
    EXPECT_EQ(p.currSecond(), 15);
}

TEST_F(ItemPageTest, TimerRunsOnlyWhileShown)
{
    UsbViewController &p = shownPage();
    p.StartButtonPressed();
    EXPECT_TRUE(p.timerActive());
    EXPECT_TRUE(p.monitorInstalled());
    // Hiding stops the timer, removes the monitor and stops watching the run, but leaves the test
    // and its row untouched.
    p.hide();
    EXPECT_FALSE(p.timerActive());
    EXPECT_FALSE(p.monitorInstalled());
    EXPECT_FALSE(p.observingRunning());
    EXPECT_TRUE(p.testing());   // frozen, not reset
    EXPECT_EQ(AppDelegate::shared().rowStatus(row("USB")), -1);
    // Two presses while hidden stop and start the test again, yet the timer stays off until the
    // page is shown.
    p.StartButtonPressed();   // stop while hidden
    p.StartButtonPressed();   // start while hidden
    EXPECT_FALSE(p.timerActive());
    p.show();   // appearing resets to idle
    EXPECT_FALSE(p.testing());
    EXPECT_EQ(p.status(), "Start");
}

TEST_F(ItemPageTest, PressingAgainStopsWithoutAResult)
{
    UsbViewController &p = shownPage();
    p.StartButtonPressed();
    // A second press only stops: no row status and no exam result is written.
    p.StartButtonPressed();
    EXPECT_FALSE(p.testing());
    EXPECT_FALSE(p.timerActive());
    EXPECT_EQ(p.status(), "Start");
    EXPECT_EQ(AppDelegate::shared().rowStatus(row("USB")), -1);
    EXPECT_FALSE(AppDelegate::shared().ExamResult.contains("1008"));
}

TEST_F(ItemPageTest, RunStartingWhileTheItemTestsKeepsItTesting)
{
    UsbViewController &p = shownPage();
    p.StartButtonPressed();
    for (int i = 0; i < 4; ++i) p.timerFired();
    // A run beginning mid-test neither restarts nor stops the item; its countdown keeps going.
    AutoRunControl::AutoRun().setRunning(true);
    EXPECT_TRUE(p.testing());
    EXPECT_TRUE(p.timerActive());
    EXPECT_EQ(p.status(), "Testing");
    // It then finishes and hands over as any page in a run does.
    p.DoneButtonPressed();
    // The hand-over is queued, so events must be processed once before SelectedRow moves on to the
    // next item.
    QTest::qWait(0);
    EXPECT_EQ(AppDelegate::shared().SelectedRow.value_or(-9), row("USB") + 2);
}

TEST_F(ItemPageTest, ShownWhileRunningStartsAtOnce)
{
    // The run is on before the page appears, so showing it starts the test at once and selects the
    // page's own row.
    AutoRunControl::AutoRun().setRunning(true);
    UsbViewController &p = shownPage();
    EXPECT_TRUE(p.testing());
    EXPECT_EQ(p.status(), "Testing");
    EXPECT_EQ(AppDelegate::shared().SelectedRow.value_or(-9), row("USB"));
}

TEST_F(ItemPageTest, HandOverFollowsPassAndFailOnlyDuringARun)
{
    struct Case {
        bool running;
        bool pass;
        bool handsOver;
    } cases[] = {{true, true, true}, {true, false, true}, {false, true, false}, {false, false, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "running " << c.running << " pass " << c.pass);
        UsbViewController &p = shownPage();
        AutoRunControl::AutoRun().setRunning(c.running);
        // Outside a run the test must be started by hand; in a run the page already started itself
        // when shown.
        if (!c.running) p.StartButtonPressed();
        // 99 serves only as a marker: if it survives the queued events, no hand-over happened.
        AppDelegate::shared().SelectedRow = 99;
        c.pass ? p.DoneButtonPressed() : p.FailButtonPressed();
        EXPECT_EQ(AppDelegate::shared().SelectedRow.value_or(-9), 99);   // queued, not inside the report
        QTest::qWait(0);
        EXPECT_EQ(AppDelegate::shared().SelectedRow.value_or(-9), c.handsOver ? row("USB") + 2 : 99);
        EXPECT_EQ(AppDelegate::shared().rowStatus(row("USB")), c.pass ? 1 : 0);
        EXPECT_EQ(p.status(), c.pass ? "Passed" : "Failed");
        AutoRunControl::AutoRun().setRunning(false);
    }
}

TEST_F(ItemPageTest, PageMadeBeforeLoginFindsItsRowWhenNeeded)
{
    UiExam::reset();   // no test order yet
    auto early = std::make_unique<DiskSmartViewController>();
    // Before any test order exists the page finds no row and reads -1; after the exam is set up
    // the same page finds DiskSMART, so the row is looked up at each call.
    EXPECT_EQ(early->CheckKey(), -1);
    UiExam::setUpExam({1008, 1017});
    EXPECT_EQ(early->CheckKey(), row("DiskSMART"));
    early->show();
    EXPECT_EQ(AppDelegate::shared().SelectedRow.value_or(-9), row("DiskSMART"));
    // A healthy internal disk: the start decides at once.
    AppDelegate::shared().diskInfo = std::make_shared<getDiskInfo>();
    ASSERT_FALSE(AppDelegate::shared().diskInfo->hardDriveBsdName.isEmpty());
    // The first internal disk name is mapped to "No Error", so the start decides a pass without
    // waiting for the countdown.
    AppDelegate::shared().DiskSMART = {
        QVariantMap{{AppDelegate::shared().diskInfo->hardDriveBsdName.first(), QStringLiteral("No Error")}}};
    early->StartButtonPressed();
    EXPECT_EQ(AppDelegate::shared().rowStatus(row("DiskSMART")), 1);
    EXPECT_EQ(early->status(), "Passed");
}

TEST_F(ItemPageTest, PageWithoutARowTouchesNoRowAndDoesNotHandOver)
{
    UiExam::reset();
    UiExam::setUpExam({1017});   // no USB row
    const QList<int> before = AppDelegate::shared().checkKeys;
    UsbViewController &p = shownPage();
    AutoRunControl::AutoRun().setRunning(true);
    AppDelegate::shared().SelectedRow = 42;
    // Done then Fail on a page with no row: neither changes checkKeys nor hands over, and the
    // later failure leaves "1008" at 0.
    p.DoneButtonPressed();
    p.FailButtonPressed();
    QTest::qWait(0);
    EXPECT_EQ(AppDelegate::shared().checkKeys, before);
    EXPECT_EQ(AppDelegate::shared().SelectedRow.value_or(-9), 42);
    EXPECT_EQ(AppDelegate::shared().ExamResult.value("1008"), 0);   // the service still hears it
}

TEST_F(ItemPageTest, SwipesMoveNextOrBackWithoutResults)
{
    UsbViewController &p = shownPage();
    // Next: queued hand-over, whatever the state.
    AppDelegate::shared().SelectedRow = 7;
    // Scroll deltas add up only between a touch beginning and ending; two steps of -300 make -600,
    // past -500, which hands over to the next item.
    p.touchesBegan();
    p.scrollWheel(-300);
    p.scrollWheel(-300);
    p.touchesEnded();
    QTest::qWait(0);
    EXPECT_EQ(AppDelegate::shared().SelectedRow.value_or(-9), row("USB") + 2);
    // Within +-500: nothing.
    AppDelegate::shared().TabNumber = 5;
    // A sum of exactly 500 is not beyond the limit, so nothing moves and TabNumber keeps 5.
    p.scrollWheel(500);
    p.touchesEnded();
    EXPECT_EQ(AppDelegate::shared().TabNumber.value_or(-9), 5);
    // Back from the first item: the tab of row -2, which is none.
    p.scrollWheel(501);
    p.touchesEnded();
    EXPECT_EQ(AppDelegate::shared().TabNumber.value_or(-9), -1);
    EXPECT_EQ(AppDelegate::shared().rowStatus(row("USB")), -1);
}

TEST_F(ItemPageTest, StatusButtonTable)
{
    UsbViewController &p = shownPage();
    const struct {
        const char *status;
        const char *colour;
    } looks[] = {{"Start", "#f98172"},  {"Testing", "#45a5e0"},      {"Passed", "#8fe295"},
                 {"Failed", "#f98172"}, {"NotAvailable", "#45a5e0"}, {"Complete", "#45a5e0"}};
    for (const auto &l : looks) {
        // Each of the six statuses is applied in turn and must set both the status and a style
        // sheet holding its colour.
        p.SetStatusForButton(p.StartButton(), QString::fromLatin1(l.status));
        EXPECT_EQ(p.status(), l.status);
        EXPECT_TRUE(p.StartButton()->styleSheet().contains(QLatin1String(l.colour))) << l.status;
    }
    EXPECT_EQ(p.StartButton()->text(), "Complete");
    // An unknown text leaves the last status, Complete, in place.
    p.SetStatusForButton(p.StartButton(), QStringLiteral("Bogus"));
    EXPECT_EQ(p.status(), "Complete");
    p.SetStatusForButton(p.StartButton(), QStringLiteral("NotAvailable"));
    // The status is NotAvailable, but the button shows it with a space.
    EXPECT_EQ(p.StartButton()->text(), "Not Available");
}

TEST_F(ItemPageTest, AudioGroupButtonFollowsItsRows)
{
    UiExam::reset();
    // Codes 1004 and 1006 give the Microphone and RightSpeaker rows; 1008 is USB.
    UiExam::setUpExam({1004, 1006, 1008});   // Microphone and RightSpeaker; LeftSpeaker absent
    using Press = void (MicrophoneAndSpeakerViewController::*)();
    const struct {
        Press press;
        int row;
        const char *status;
    } cases[] = {{&MicrophoneAndSpeakerViewController::DoneButtonPressed, 1, "Passed"},
                 {&MicrophoneAndSpeakerViewController::FailButtonPressed, 0, "Failed"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status);
        MicrophoneAndSpeakerViewController p;
        p.show();
        p.StartButtonPressed();
        (p.*c.press)();
        for (const char *k : {"Microphone", "RightSpeaker"})
            EXPECT_EQ(AppDelegate::shared().rowStatus(row(k)), c.row) << k;
        EXPECT_FALSE(p.testing());
        EXPECT_EQ(p.status(), c.status);
    }
}

// Pages register themselves: one page per item, in the order of the item
// codes; the three audio rows share one tab and TouchScreen (1029) has no
// page. The codes are the table's own (tst_itemcodes pins it), so a new
// item's page is expected here as soon as its code is there.
TEST(ItemPageRegistryTest, EveryItemPageOnceInTabOrder)
{
    QMap<int, QString> keysByCode;
    const QMap<QString, int> table = ItemCodes::reporterCodeTable();
    for (auto it = table.cbegin(); it != table.cend(); ++it)
        if (it.value() > 1000) keysByCode.insert(it.value(), it.key());
    QStringList expected;
    for (const QString &key : std::as_const(keysByCode)) {
        const QString tab = ItemCodes::tabIdentifierForKey(key);
        // Audio keys map to one tab, so the list keeps only the first appearance of each tab and
        // skips TouchScreen, which has no page.
        if (key != QLatin1String("TouchScreen") && !expected.contains(tab)) expected << tab;
    }
    // Guards the expected list before the comparison, so an empty or misbuilt list fails here
    // rather than comparing two wrong lists.
    ASSERT_TRUE(expected.startsWith("Keyboard") && expected.contains("MicrophoneAndSpeaker"));
    QStringList ids;
    for (const ItemPageRegistry::Entry &e : ItemPageRegistry::entries()) ids << e.identifier;
    EXPECT_EQ(ids, expected);
}

// A failing comparison shows Qt's values as text, not as bytes.
TEST(TestOutput, QtValuesPrintAsText)
{
    using ::testing::PrintToString;
    EXPECT_EQ(PrintToString(QStringList{"Keyboard", "Touch\"Bar"}), R"({ "Keyboard", "Touch\"Bar" })");
    EXPECT_EQ(PrintToString(QString::fromUtf8("caf\u00e9\n")), "\"caf\u00e9\\n\"");
    // A null QString is marked as null so it can be told apart from an empty one.
    EXPECT_EQ(PrintToString(QString()), "null \"\"");
    // Byte arrays carry a bytes prefix and escape control characters, here the tab.
    EXPECT_EQ(PrintToString(QByteArray("a\tb")), "bytes \"a\\tb\"");
    EXPECT_EQ(PrintToString(std::optional<QString>(QStringLiteral("Fan"))), "(\"Fan\")");
    EXPECT_EQ(PrintToString(QJsonValue(QJsonObject{{"ITEM_ID", 1008}})), R"({"ITEM_ID":1008})");
    EXPECT_EQ(PrintToString(QJsonValue(QStringLiteral("USB"))), R"("USB")");
    EXPECT_EQ(PrintToString(QVariant(5)), "QVariant(int, 5)");
    EXPECT_EQ(PrintToString(QMap<QString, int>{{"USB", 1008}}), R"({ ("USB", 1008) })");
    // Both sides of a failed comparison of a text with a literal: the literal
    // as text, not as its address.
    EXPECT_NONFATAL_FAILURE(EXPECT_EQ(QStringLiteral("USB"), "HDMI"), R"(Which is: "USB")");
    // A C string compared with a QString or QByteArray is formatted as quoted text.
    EXPECT_EQ(::testing::internal::FormatForComparisonFailureMessage("HDMI", QString()), R"("HDMI")");
    EXPECT_EQ(::testing::internal::FormatForComparisonFailureMessage("HDMI", QByteArray()), R"("HDMI")");
}

}   // namespace
