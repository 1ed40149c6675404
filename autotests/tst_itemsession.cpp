// The item life cycle on its own: a fake exam port and a hand-driven clock,
// no window. Every page runs on this one object.
#include "tests/common/ItemSession.h"
#include "core/base/Quitting.h"
#include <QStringList>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The exam as the session sees it. Reporters set the row at once, as the
// test list's do, unless the row is absent.
struct FakePort : ItemPort {
    int ownRow = 4;
    bool rowPresent = true;
    ItemStatus status = ItemStatus::NotDone;
    bool running = false;
    int seconds = 15;
    QStringList calls;   // reports, navigation and lock, in order
    QStringList lines;   // trace lines

    int row() const override { return rowPresent ? ownRow : -1; }
    ItemStatus rowStatus() const override { return rowPresent ? status : ItemStatus::NoTest; }
    void set(ItemStatus s, const char *call)
    {
        if (rowPresent) status = s;
        calls << QString::fromLatin1(call);
    }
    void reportNotTested() override { set(ItemStatus::NotDone, "NotTested"); }
    void reportPassed() override { set(ItemStatus::Passed, "Passed"); }
    void reportFailed() override { set(ItemStatus::Failed, "Failed"); }
    void reportNotAvailable() override { set(ItemStatus::NotAvailable, "NotAvailable"); }
    void reportKey(const QString &key, ItemVerdict verdict) override
    {
        calls << (verdict == ItemVerdict::Pass ? QStringLiteral("Passed:") : QStringLiteral("Failed:")) + key;
        if (verdict == ItemVerdict::Fail) status = ItemStatus::Failed;
    }
    void selectOwnRow() override { calls << QStringLiteral("SelectOwnRow"); }
    void queueHandOver() override { calls << QStringLiteral("HandOver"); }
    void showNextItem() override { calls << QStringLiteral("NextTab"); }
    void showItemAtRow(int row) override { calls << QStringLiteral("Tab %1").arg(row); }
    void showPreviousItem() override { calls << QStringLiteral("PreviousTab"); }
    bool autoRunRunning() const override { return running; }
    int startSecond() const override { return seconds; }
    void setPanelLock(bool locked) override { calls << (locked ? QStringLiteral("Lock") : QStringLiteral("Unlock")); }
    void log(const QString &line) override { lines << line; }
};

ItemSpec usbSpec()
{
    return {.keys = {QStringLiteral("USB")}, .logName = QStringLiteral("USB"), .titleKey = QStringLiteral("USB")};
}

class ItemSessionTest : public ::testing::Test {
protected:
    // A session for spec whose page is shown (its countdown may run).
    ItemSession &shown(const ItemSpec &spec = usbSpec())
    {
        session = std::make_unique<ItemSession>(spec, port, ticks);
        QObject::connect(session.get(), &ItemSession::countShown, [this](int s) { label = s; });
        session->setHooks({.start = [this] { ++starts; }, .stop = [this] { ++stops; }});
        session->appear();
        session->didAppear();
        port.calls.clear();
        return *session;
    }
    void tick(int n)
    {
        for (int i = 0; i < n; ++i) ticks.tick();
    }
    FakePort port;
    ManualTicks ticks;
    std::unique_ptr<ItemSession> session;
    int label = -99;
    int starts = 0, stops = 0;
};

TEST_F(ItemSessionTest, CountdownShowsFifteenToZeroAndFailsOnTheSixteenthTick)
{
    ItemSession &s = shown();
    s.toggle();
    EXPECT_EQ(port.calls, QStringList{"NotTested"});
    EXPECT_TRUE(s.testing());
    EXPECT_EQ(s.status(), "Testing");
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(label, 15);
    tick(15);
    EXPECT_EQ(label, 0);
    EXPECT_EQ(port.status, ItemStatus::NotDone);
    tick(1);
    EXPECT_EQ(port.calls, (QStringList{"NotTested", "Failed"}));
    EXPECT_EQ(port.lines.last(), "USB Failed");
    EXPECT_EQ(label, 15);
    EXPECT_FALSE(s.countdownActive());
    EXPECT_FALSE(s.testing());
    EXPECT_EQ(s.status(), "Failed");
    EXPECT_EQ(stops, 1);
}

// The quit begins while the item tests in a run: it stops at once without a
// result, and nothing that comes after (a verdict, the countdown, the run,
// the status button, an answered sheet) reports, starts or hands over.
TEST_F(ItemSessionTest, TheQuitStopsTheItemAndNothingAfterItReportsStartsOrHandsOver)
{
    struct Restore {
        ~Restore() { Quitting::resetForTesting(); }
    } restore;
    port.running = true;
    ItemSession &s = shown();
    ASSERT_TRUE(s.testing());
    ASSERT_EQ(starts, 1);
    Quitting::begin();
    EXPECT_FALSE(s.testing());
    EXPECT_FALSE(s.countdownActive());
    EXPECT_EQ(stops, 1);
    s.pass();
    s.fail();
    s.notAvailable();
    s.conclude({ItemVerdict::Pass, {}, {}});
    s.concludeRows({{QStringLiteral("USB"), ItemVerdict::Pass, QStringLiteral("USB")}});
    s.moveOn();
    s.leaveWithoutResult();
    s.runningChanged(true);
    s.toggle();
    tick(20);
    s.sheetAnswered();
    EXPECT_EQ(port.calls, QStringList{});
    EXPECT_TRUE(port.lines.filter(QStringLiteral("Done")).isEmpty());
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(port.status, ItemStatus::NotDone);
}

TEST_F(ItemSessionTest, StartSecondZeroTimesOutAtOnceAndANegativeOneNever)
{
    const struct {
        int startSecond;
        int ticksToFail;   // 0: never
    } cases[] = {{0, 1}, {1, 2}, {-1, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.startSecond);
        port = FakePort{};
        port.seconds = c.startSecond;
        ItemSession &s = shown();
        s.toggle();
        int ticked = 0;
        while (port.status != ItemStatus::Failed && ticked < 100) {
            ticks.tick();
            ++ticked;
        }
        EXPECT_EQ(port.status == ItemStatus::Failed ? ticked : 0, c.ticksToFail);
    }
}

TEST_F(ItemSessionTest, WatchedActivityRestartsTheCountWithoutRedrawing)
{
    ItemSession &s = shown();
    s.toggle();
    tick(12);
    EXPECT_EQ(label, 3);
    s.activity(KeyDownMask);
    EXPECT_EQ(s.currSecond(), 15);
    EXPECT_EQ(label, 3);
    tick(1);
    EXPECT_EQ(label, 14);
    s.activity(MouseMovedMask);   // not watched by this page
    EXPECT_EQ(s.currSecond(), 14);
    s.activity(FlagsChangedMask);
    EXPECT_EQ(s.currSecond(), 15);
    // Idle: only the count is set back, nothing starts.
    s.toggle();
    tick(3);
    s.activity(KeyDownMask);
    EXPECT_FALSE(s.testing());
    EXPECT_EQ(s.currSecond(), 15);
    // Hidden: no monitor.
    s.disappear();
    s.activity(KeyDownMask);
    EXPECT_EQ(s.currSecond(), 15);
}

TEST_F(ItemSessionTest, FixedCountdownStartsAndRestartsAtItsOwnValueAndStopsAtStartSecond)
{
    ItemSpec spec = usbSpec();
    spec.countdownSeconds = 300;
    ItemSession &s = shown(spec);
    s.toggle();
    EXPECT_EQ(label, 300);
    tick(1);
    EXPECT_EQ(label, 299);
    s.activity(KeyDownMask);
    EXPECT_EQ(s.currSecond(), 300);
    tick(2);
    s.restartCount();   // a device event or a closed sheet, without the monitor
    EXPECT_EQ(s.currSecond(), 300);
    tick(301);
    EXPECT_EQ(port.status, ItemStatus::Failed);
    EXPECT_EQ(label, 15);
}

// A page whose countdown runs on under its sheet: keys that answer the sheet
// leave the count alone; the same keys with no sheet open restart it, and a
// page without the rule restarts on them either way.
TEST_F(ItemSessionTest, KeysAnsweringASheetRestartTheCountOnlyWhereTheSpecSaysSo)
{
    for (const bool runsOn : {true, false}) {
        SCOPED_TRACE(runsOn ? "count runs on under the sheet" : "every key restarts");
        ItemSpec spec = usbSpec();
        spec.countRunsOnUnderSheet = runsOn;
        ItemSession &s = shown(spec);
        s.toggle();
        tick(10);
        s.activity(KeyDownMask, true);
        tick(1);
        EXPECT_EQ(label, runsOn ? 4 : 14);
        s.activity(KeyDownMask, false);
        tick(1);
        EXPECT_EQ(label, 14);
    }
}

TEST_F(ItemSessionTest, StopShowsTheRowsStatusAndReportsNothing)
{
    const struct {
        StopStatus rule;
        ItemStatus row;
        const char *shown;
    } cases[] = {
        {StopStatus::FromRow, ItemStatus::Passed, "Passed"},
        {StopStatus::FromRow, ItemStatus::Failed, "Failed"},
        {StopStatus::FromRow, ItemStatus::NotAvailable, "NotAvailable"},
        {StopStatus::FromRow, ItemStatus::NotDone, "Start"},
        {StopStatus::FromRowNoNotAvailable, ItemStatus::NotAvailable, "Start"},
        {StopStatus::FromRowNoNotAvailable, ItemStatus::Passed, "Passed"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shown);
        ItemSpec spec = usbSpec();
        spec.stopStatus = c.rule;
        ItemSession &s = shown(spec);
        s.toggle();
        port.status = c.row;   // e.g. set by another page of the same row
        port.calls.clear();
        s.toggle();
        EXPECT_FALSE(s.testing());
        EXPECT_FALSE(s.countdownActive());
        EXPECT_EQ(s.status(), c.shown);
        EXPECT_TRUE(port.calls.isEmpty());
    }
}

TEST_F(ItemSessionTest, ResultsHandOverByTheirRules)
{
    enum Result { Pass, Fail, NotAvailable };
    const struct {
        const char *name;
        Result result;
        HandOver rule;
        bool running;
        bool rowPresent;   // false: the report leaves no row status
        bool handsOver;
    } cases[] = {
        {"pass in a run", Pass, HandOver::WhenRowPassedAndRunning, true, true, true},
        {"pass outside a run", Pass, HandOver::WhenRowPassedAndRunning, false, true, false},
        {"pass whose row does not read passed", Pass, HandOver::WhenRowPassedAndRunning, true, false, false},
        {"failure in a run, whatever the row", Fail, HandOver::WhenRunning, true, false, true},
        {"failure outside a run", Fail, HandOver::WhenRunning, false, true, false},
        {"not available in a run", NotAvailable, HandOver::WhenRunning, true, true, true},
        {"failure with no hand-over", Fail, HandOver::Never, true, true, false},
        {"failure with the row reported", Fail, HandOver::WhenRowReportedAndRunning, true, true, true},
        {"pass of a group in a run", Pass, HandOver::WhenRunning, true, false, true},
        {"failure outside a run, handing over always", Fail, HandOver::Always, false, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        port = FakePort{};
        port.running = c.running;
        port.rowPresent = c.rowPresent;
        ItemSpec spec = usbSpec();
        spec.afterPass = spec.afterFail = spec.afterNotAvailable = c.rule;
        ItemSession &s = shown(spec);
        if (!c.running) s.toggle();   // in a run the page started on its own
        ASSERT_TRUE(s.testing());
        port.calls.clear();
        c.result == Pass ? s.pass() : c.result == Fail ? s.fail() : s.notAvailable();
        const char *report = c.result == Pass ? "Passed" : c.result == Fail ? "Failed" : "NotAvailable";
        QStringList expected{QString::fromLatin1(report)};
        if (c.handsOver) expected << QStringLiteral("HandOver");
        EXPECT_EQ(port.calls, expected);
        EXPECT_FALSE(s.testing());
        EXPECT_FALSE(s.countdownActive());
        if (c.rowPresent) { EXPECT_EQ(s.status(), QString::fromLatin1(report)); }
    }
}

TEST_F(ItemSessionTest, ResultsWhileIdleStillReportAndTraceLinesFollowTheNames)
{
    ItemSpec spec = usbSpec();
    spec.logName = QStringLiteral("TouchPad");
    spec.doneLogName = QStringLiteral("Touchpad");
    ItemSession &s = shown(spec);
    s.pass();
    s.fail();
    EXPECT_EQ(port.calls, (QStringList{"Passed", "Failed"}));
    EXPECT_EQ(stops, 0);   // the toggle runs only while testing
    EXPECT_EQ(port.lines, (QStringList{"TouchPad View Did Appear", "Touchpad Done", "TouchPad Failed"}));
}

TEST_F(ItemSessionTest, OutcomesMapToResultsAndMovingOnReportsNothing)
{
    const struct {
        ItemVerdict verdict;
        QStringList calls;
    } cases[] = {
        {ItemVerdict::None, {}},
        {ItemVerdict::Pass, {"Passed"}},
        {ItemVerdict::Fail, {"Failed"}},
        {ItemVerdict::NotAvailable, {"NotAvailable"}},
        {ItemVerdict::MovedOn, {"NextTab"}},
    };
    for (const auto &c : cases) {
        ItemSession &s = shown();
        s.toggle();
        port.calls.clear();
        s.conclude({c.verdict, {}, {}});
        EXPECT_EQ(port.calls, c.calls) << int(c.verdict);
    }
    // Moving on leaves the test running; leaving the page ends it.
    EXPECT_TRUE(session->testing());
}

TEST_F(ItemSessionTest, AutoRunIsObservedFromAppearanceToDisappearance)
{
    port.running = true;
    ItemSession &s = shown();   // appears during a run: starts at once
    EXPECT_TRUE(s.testing());
    EXPECT_EQ(starts, 1);
    // A run starting while the item already tests keeps it testing.
    s.runningChanged(true);
    EXPECT_TRUE(s.testing());
    EXPECT_EQ(stops, 0);
    // The run ending does not stop the test; its countdown still fails it,
    // with no hand-over.
    port.running = false;
    s.runningChanged(false);
    EXPECT_TRUE(s.countdownActive());
    tick(16);
    EXPECT_EQ(port.calls, QStringList{"Failed"});
    // Not observed while hidden.
    s.disappear();
    EXPECT_FALSE(s.observingRunning());
    s.runningChanged(true);
    EXPECT_FALSE(s.testing());
}

TEST_F(ItemSessionTest, AppearingShowsStartAndLeavingFreezesTheTest)
{
    ItemSession &s = shown();
    s.toggle();
    s.pass();
    s.appear();
    EXPECT_EQ(port.calls, (QStringList{"NotTested", "Passed", "SelectOwnRow"}));
    EXPECT_EQ(s.status(), "Start");   // even though the row reads passed
    EXPECT_TRUE(s.monitorOn());
    s.toggle();
    tick(4);
    s.disappear();
    EXPECT_FALSE(s.countdownActive());
    EXPECT_FALSE(s.monitorOn());
    EXPECT_EQ(label, 15);
    EXPECT_TRUE(s.testing());   // frozen; the next appearance clears it
    EXPECT_EQ(port.status, ItemStatus::NotDone);
    // Pressed while hidden: the countdown does not run.
    s.toggle();
    s.toggle();
    EXPECT_FALSE(s.countdownActive());
    s.appear();
    EXPECT_FALSE(s.testing());
}

TEST_F(ItemSessionTest, SwipesMoveByTheirModeWithoutResults)
{
    const struct {
        Swipe mode;
        double delta;
        const char *call;   // nullptr: nothing
    } cases[] = {
        {Swipe::NextAndBack, -501, "HandOver"}, {Swipe::NextAndBack, 501, "PreviousTab"},
        {Swipe::NextAndBack, -500, nullptr},    {Swipe::NextAndBack, 500, nullptr},
        {Swipe::NextOnly, -600, "HandOver"},    {Swipe::NextOnly, 600, nullptr},
        {Swipe::BackOnly, 600, "PreviousTab"},  {Swipe::BackOnly, -600, nullptr},
        {Swipe::None, -600, nullptr},           {Swipe::None, 600, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.mode) << " " << c.delta);
        ItemSpec spec = usbSpec();
        spec.swipe = c.mode;
        ItemSession &s = shown(spec);
        s.toggle();
        port.calls.clear();
        s.scrollWheel(9999);   // before the touch began: forgotten
        s.touchesBegan();
        s.scrollWheel(c.delta / 2);
        s.scrollWheel(c.delta / 2);
        s.touchesEnded();
        s.touchesEnded();   // the sum starts again after an end
        EXPECT_EQ(port.calls, c.call ? QStringList{QString::fromLatin1(c.call)} : QStringList{});
        EXPECT_TRUE(s.testing());
    }
}

// The trackpad's departures: the lock, testing after its sheet, the
// status that follows the countdown, the stop when a run ends and the
// hand-over after a time-out only.
ItemSpec lockingSpec()
{
    ItemSpec spec = usbSpec();
    spec.afterFail = HandOver::Never;
    spec.afterTimeOut = HandOver::WhenRowReportedAndRunning;
    spec.statusFollowsCountdown = true;
    spec.stopCountdownWhenRunEnds = true;
    spec.locksPanel = true;
    spec.testingBeginsLater = true;
    return spec;
}

TEST_F(ItemSessionTest, LockedItemHoldsThePanelUntilItStopsOrLeaves)
{
    ItemSession &s = shown(lockingSpec());
    s.toggle();
    EXPECT_EQ(port.calls, (QStringList{"NotTested", "Lock"}));
    EXPECT_TRUE(s.starting());
    EXPECT_FALSE(s.testing());
    s.beginTesting();
    EXPECT_TRUE(s.testing());
    s.toggle();
    EXPECT_EQ(port.calls.last(), "Unlock");
    EXPECT_EQ(s.status(), "Start");
    s.toggle();
    port.calls.clear();
    s.disappear();
    EXPECT_EQ(port.calls, QStringList{"Unlock"});
}

TEST_F(ItemSessionTest, LockedItemTimingOutInARunFreesThePanelAndMovesOn)
{
    port.running = true;
    ItemSession &s = shown(lockingSpec());   // starts; its sheet stays open
    ASSERT_TRUE(s.starting());
    port.calls.clear();
    s.runningChanged(true);   // a starting item is not started again
    EXPECT_TRUE(port.calls.isEmpty());
    tick(16);
    EXPECT_EQ(port.calls, (QStringList{"Failed", "Unlock", "HandOver"}));
    // A failure by the page itself does not hand over.
    port.calls.clear();
    s.fail();
    EXPECT_EQ(port.calls, QStringList{"Failed"});
}

TEST_F(ItemSessionTest, LockedItemsStatusFollowsTheCountdownAndARunsEndStopsIt)
{
    port.running = true;
    ItemSession &s = shown(lockingSpec());
    s.beginTesting();
    EXPECT_EQ(s.status(), "Testing");
    port.running = false;
    s.runningChanged(false);
    EXPECT_FALSE(s.countdownActive());
    EXPECT_EQ(s.status(), "Start");
    EXPECT_TRUE(s.testing());   // collection goes on; a later pass still counts
    s.startCountdown();
    EXPECT_EQ(s.status(), "Testing");
    s.pass();
    EXPECT_EQ(s.status(), "Passed");
    EXPECT_EQ(port.calls.last(), "Unlock");
}

TEST_F(ItemSessionTest, PageTimeOutRuleReplacesTheFailure)
{
    ItemSession &s = shown();
    int timeOuts = 0;
    s.setHooks({.timeOut = [&] { ++timeOuts; }});
    s.toggle();
    tick(16);
    EXPECT_EQ(timeOuts, 1);
    EXPECT_EQ(port.calls, QStringList{"NotTested"});
    EXPECT_FALSE(s.countdownActive());
}

TEST_F(ItemSessionTest, OnlyTheSixStatusTextsChangeTheStatus)
{
    ItemSession &s = shown();
    for (const char *t : {"Start", "Testing", "Passed", "Failed", "NotAvailable", "Complete"}) {
        s.setStatus(QString::fromLatin1(t));
        EXPECT_EQ(s.status(), t);
    }
    s.setStatus(QStringLiteral("Bogus"));
    EXPECT_EQ(s.status(), "Complete");
}

}   // namespace

TEST_F(ItemSessionTest, DelayedAutoRunStartActsOnlyWhileThePageStaysShown)
{
    ItemSpec spec = usbSpec();
    spec.autoRunStartDelayMs = 30;
    port.running = true;
    ItemSession &s = shown(spec);
    EXPECT_FALSE(s.testing()) << "the start waits";
    EXPECT_TRUE(QTest::qWaitFor([&s] { return s.testing(); }, 5000));
    EXPECT_EQ(starts, 1);

    // Gone before the wait ends: nothing starts, not even after it comes back.
    s.disappear();
    s.appear();
    s.didAppear();
    s.disappear();
    QTest::qWait(300);   // both waits are long over
    EXPECT_FALSE(s.testing());
    EXPECT_EQ(starts, 1);
}

TEST_F(ItemSessionTest, PassedOrStartStopShowsStartAfterAFailure)
{
    ItemSpec spec = usbSpec();
    spec.stopStatus = StopStatus::PassedOrStart;
    spec.statusFollowsCountdown = true;
    ItemSession &s = shown(spec);
    s.toggle();
    s.fail();
    EXPECT_EQ(s.status(), "Start");
    s.toggle();
    s.pass();
    EXPECT_EQ(s.status(), "Passed");
}

namespace {
// Ticks until the countdown of a started session has timed out.
void runOut(ManualTicks &ticks, ItemSession &s)
{
    for (int i = 0; i <= s.spec().countdownSeconds.value_or(15); ++i) ticks.tick();
}
}   // namespace

TEST_F(ItemSessionTest, TimeOutActionsReportByTheSpec)
{
    const struct {
        TimeOutAction action;
        bool running;
        QStringList calls;
        bool stillTesting;
        QString status;
        bool failedLine;
        HandOver after = HandOver::WhenRunning;
    } cases[] = {
        {TimeOutAction::Fail, false, {"Failed"}, false, "Failed", true},
        {TimeOutAction::Fail, true, {"Failed", "HandOver", "HandOver"}, false, "Failed", true},
        // The click items: the row fails, the run stays open.
        {TimeOutAction::ReportFailure, false, {"Failed"}, true, "Testing", false},
        {TimeOutAction::ReportFailure, true, {"Failed", "HandOver"}, true, "Testing", false},
        // The Touch Bar: the row fails and the run stops, without the failure's trace line.
        {TimeOutAction::ReportFailureAndStop, true, {"Failed", "HandOver"}, false, "Failed", false},
        // Disk S.M.A.R.T. with its sheet still open: no result, the run stays, the next item follows, run or not.
        {TimeOutAction::Nothing, false, {}, true, "Testing", false},
        {TimeOutAction::Nothing, false, {"HandOver"}, true, "Testing", false, HandOver::Always},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.action) * 100 + int(c.after) * 10 + c.running);
        port = FakePort{};
        stops = 0;
        ItemSpec spec = usbSpec();
        spec.afterTimeOut = c.after;
        spec.timeOut = c.action;
        ItemSession &s = shown(spec);
        s.toggle();
        port.running = c.running;
        port.calls.clear();
        runOut(ticks, s);
        EXPECT_EQ(port.calls, c.calls);
        EXPECT_EQ(s.testing(), c.stillTesting);
        EXPECT_EQ(s.status(), c.status);
        EXPECT_EQ(port.lines.contains("USB Failed"), c.failedLine);
        EXPECT_FALSE(s.countdownActive());
        EXPECT_EQ(label, 15);
    }
    // A click after the click item's time-out passes it: the pass replaces the failure.
    port = FakePort{};
    ItemSpec clicks = usbSpec();
    clicks.timeOut = TimeOutAction::ReportFailure;
    ItemSession &s = shown(clicks);
    s.toggle();
    runOut(ticks, s);
    s.pass();
    EXPECT_EQ(port.calls, (QStringList{"NotTested", "Failed", "Passed"}));
    EXPECT_EQ(s.status(), "Passed");
}

TEST_F(ItemSessionTest, TimeOutOfARowThatReadsNotAvailable)
{
    const struct {
        NotAvailableTimeOut rule;
        bool running;
        QStringList calls;
    } cases[] = {
        {NotAvailableTimeOut::AsAnyOther, false, {"Failed"}},
        {NotAvailableTimeOut::Nothing, true, {}},   // Touch ID
        {NotAvailableTimeOut::ShowNextWhenRunning, true, {"NextTab"}},   // Force Touch
        {NotAvailableTimeOut::ShowNextWhenRunning, false, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.rule) * 10 + c.running);
        port = FakePort{};
        ItemSpec spec = usbSpec();
        spec.timeOutWhenNotAvailable = c.rule;
        ItemSession &s = shown(spec);
        s.toggle();
        port.status = ItemStatus::NotAvailable;
        port.running = c.running;
        port.calls.clear();
        runOut(ticks, s);
        EXPECT_EQ(port.calls, c.calls);
    }
}

// Wi-Fi: a row that already holds a result hands over at the time-out,
// auto-run or not, and reports nothing more; a row still open fails.
TEST_F(ItemSessionTest, TimeOutOfARowThatIsAlreadyReported)
{
    const struct {
        ItemStatus row;
        bool running;
        QStringList calls;
        bool stillTesting;
    } cases[] = {
        {ItemStatus::Passed, false, {"HandOver"}, true},
        {ItemStatus::Failed, true, {"HandOver"}, true},
        {ItemStatus::NotAvailable, false, {"HandOver"}, true},
        {ItemStatus::NotDone, false, {"Failed"}, false},
        {ItemStatus::NotDone, true, {"Failed", "HandOver"}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.row) * 10 + c.running);
        port = FakePort{};
        ItemSpec spec = usbSpec();
        spec.timeOutWhenReported = ReportedTimeOut::HandOver;
        ItemSession &s = shown(spec);
        s.toggle();
        port.status = c.row;
        port.running = c.running;
        port.calls.clear();
        runOut(ticks, s);
        EXPECT_EQ(port.calls, c.calls);
        EXPECT_EQ(s.testing(), c.stillTesting);
    }
}

// A second way to not available (the SD card's button) hands over by its own
// rule; the item's usual one keeps the spec's.
TEST_F(ItemSessionTest, NotAvailableByItsOwnRule)
{
    for (const bool running : {false, true}) {
        SCOPED_TRACE(running);
        port = FakePort{};
        ItemSpec spec = usbSpec();
        spec.afterNotAvailable = HandOver::Never;
        ItemSession &s = shown(spec);
        port.running = running;
        s.notAvailable();
        EXPECT_EQ(port.calls, QStringList{"NotAvailable"});
        port.calls.clear();
        s.notAvailable(HandOver::WhenRunning);
        EXPECT_EQ(port.calls, running ? (QStringList{"NotAvailable", "HandOver"}) : QStringList{"NotAvailable"});
    }
}

TEST_F(ItemSessionTest, VerdictAtTheTimeOutDecidesOrLeavesWithoutAResult)
{
    const struct {
        ItemVerdict verdict;
        bool running;
        QStringList calls;
        bool stillTesting;
    } cases[] = {
        {ItemVerdict::Pass, false, {"Passed"}, false},
        {ItemVerdict::Fail, true, {"Failed", "HandOver"}, false},
        {ItemVerdict::NotAvailable, false, {"NotAvailable"}, false},
        // The battery drain whose load never ran: no result; the next item follows a run.
        {ItemVerdict::MovedOn, true, {"NextTab"}, false},
        {ItemVerdict::MovedOn, false, {}, false},
        {ItemVerdict::None, true, {}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.verdict) * 10 + c.running);
        port = FakePort{};
        ItemSession &s = shown();
        int asked = 0;
        s.setHooks({.verdictAtTimeOut = [&] {
            ++asked;
            return c.verdict;
        }});
        s.toggle();
        port.running = c.running;
        port.calls.clear();
        runOut(ticks, s);
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(port.calls, c.calls);
        EXPECT_EQ(s.testing(), c.stillTesting);
    }
}

TEST_F(ItemSessionTest, BeforeResultRunsBeforeEachReport)
{
    ItemSession &s = shown();
    QStringList seen;
    s.setHooks({.beforeResult = [&](ItemVerdict v) {
        seen << QStringLiteral("before %1 after %2").arg(int(v)).arg(port.calls.join(','));
    }});
    s.toggle();
    s.pass();
    s.fail();
    s.notAvailable();
    s.moveOn();   // no result: no hook
    EXPECT_EQ(seen, (QStringList{"before 1 after NotTested", "before 2 after NotTested,Passed",
                                 "before 3 after NotTested,Passed,Failed"}));
}

TEST_F(ItemSessionTest, NotAvailableHandsOverOnceTheSheetIsAnsweredInARun)
{
    ItemSpec spec = usbSpec();
    spec.afterNotAvailable = HandOver::WhenSheetAnsweredAndRunning;
    for (bool running : {true, false}) {
        port = FakePort{};
        port.running = running;
        ItemSession &s = shown(spec);
        s.notAvailable();
        EXPECT_EQ(port.calls, QStringList{"NotAvailable"}) << "nothing before the answer";
        s.sheetAnswered();
        EXPECT_EQ(port.calls.contains("HandOver"), running);
        port.calls.clear();
        s.sheetAnswered();   // once only
        EXPECT_TRUE(port.calls.isEmpty());
    }
    // A page that left meanwhile hands over nothing; nor does an answer without a waiting result.
    port = FakePort{};
    port.running = true;
    ItemSession &s = shown(spec);
    s.sheetAnswered();
    s.notAvailable();
    s.disappear();
    s.sheetAnswered();
    EXPECT_FALSE(port.calls.contains("HandOver"));
}

TEST_F(ItemSessionTest, TraceHooksRunAtTheirPlaceInTheLifeCycle)
{
    ItemSpec spec = usbSpec();
    spec.appearLogName = QStringLiteral("Temperature And Fan");
    session = std::make_unique<ItemSession>(spec, port, ticks);
    QStringList seq;
    session->setHooks({.start = [&] { seq << "start"; },
                       .toggling = [&] { seq << "toggling"; },
                       .runObserved = [&] { seq << "runObserved"; },
                       .didAppear = [&] { seq << "didAppear"; }});
    port.running = true;
    session->appear();
    session->didAppear();
    EXPECT_EQ(seq, (QStringList{"runObserved", "toggling", "start", "didAppear"}));
    EXPECT_EQ(port.lines.first(), "Temperature And Fan View Did Appear");
    seq.clear();
    session->toggle();   // the stop presses the button too
    session->runningChanged(false);
    EXPECT_EQ(seq, QStringList{"toggling"});
}

TEST_F(ItemSessionTest, LeavingWithoutAResultAndRestartingTheCount)
{
    for (bool running : {true, false}) {
        port = FakePort{};
        port.running = running;
        stops = 0;
        ItemSession &s = shown();
        s.toggle();
        port.calls.clear();
        s.leaveWithoutResult();
        EXPECT_FALSE(s.testing());
        EXPECT_EQ(stops, 1);
        EXPECT_EQ(port.calls, running ? QStringList{"NextTab"} : QStringList{});
    }
    // The count starts again without a redraw; the next tick shows it.
    ItemSpec drain = usbSpec();
    drain.countdownSeconds = 300;
    port = FakePort{};
    ItemSession &s = shown(drain);
    s.toggle();
    tick(10);
    EXPECT_EQ(label, 290);
    s.restartCount();
    EXPECT_EQ(s.currSecond(), 300);
    EXPECT_EQ(label, 290);
    tick(1);
    EXPECT_EQ(label, 299);
}

// A page of several rows reports each row once, in its order, with its own
// trace line, then stops and hands over once.
TEST_F(ItemSessionTest, SeveralRowsReportEachOnceAndHandOverOnce)
{
    ItemSpec spec{.keys = {"Microphone", "LeftSpeaker", "RightSpeaker"},
                  .logName = "Microphone And Speaker",
                  .afterPass = HandOver::WhenRunning};
    ItemSession &s = shown(spec);
    s.toggle();
    port.running = true;
    port.calls.clear();
    port.lines.clear();
    s.concludeRows({{"LeftSpeaker", ItemVerdict::Pass, "Left Speaker"},
                    {"Microphone", ItemVerdict::Pass, "Microphone"},
                    {"RightSpeaker", ItemVerdict::Fail, "Right Speaker"}});
    EXPECT_EQ(port.calls, (QStringList{"Passed:LeftSpeaker", "Passed:Microphone", "Failed:RightSpeaker", "HandOver"}));
    EXPECT_EQ(port.lines, (QStringList{"Left Speaker Done", "Microphone Done", "Right Speaker Failed"}));
    EXPECT_FALSE(s.testing());
    EXPECT_FALSE(s.countdownActive());
    EXPECT_EQ(stops, 1);
}

TEST_F(ItemSessionTest, AnAutoStartHookTakesThePlaceOfTheStartWhenARunBegins)
{
    ItemSession &s = shown();
    int asked = 0;
    s.setHooks({.start = [this] { ++starts; }, .autoStart = [&asked] { ++asked; }});
    s.runningChanged(true);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(starts, 0);
    EXPECT_FALSE(s.testing());
    EXPECT_TRUE(port.calls.isEmpty()) << "nothing is reported before the page starts itself";
    s.toggle();   // the page's own start, after its sheet
    EXPECT_EQ(starts, 1);
    EXPECT_TRUE(s.testing());
}
