// The trackpad item: the grid's rules by table, then the page's hint sheet,
// lock and time-out.
#include "autotests/support/ItemPageFixture.h"
#include "tests/input/TouchPadViewController.h"
#include <QPushButton>
#include <cmath>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

class TrackpadTest : public ItemPageFixture {
protected:
    void SetUp() override
    {
        ItemPageFixture::SetUp();
        if (HasFatalFailure()) return;
        // The open item list is TouchPad, a separator and USB, in that order.
        pad = open<TouchPadViewController>(QStringLiteral("macbookpro-intel-touchbar"),
                                           {1002, 1008});   // TouchPad, separator, USB, ...
    }
    // The list row that holds the TouchPad item, used to read its status.
    static int rowIndex() { return AppDelegate::shared().rowOfKey(QStringLiteral("TouchPad")); }
    // Starts the item and closes the hint sheet, as the operator does.
    void startCollecting()
    {
        pad->StartButtonPressed();
        QTest::qWait(0);   // the responder answers the sheet
        // The item is collecting only once the hint sheet is closed.
        ASSERT_TRUE(pad->testing());
    }
    // A left press at the centre of a cell (row 0 at the bottom).
    void pressCell(int column, int r)
    {
        // The tracking view is a 5 × 5 grid of 72 × 48 px cells, with rows counted from the
        // bottom. Column 2, row 0 is pressed at (180, 216).
        const QPoint at(column * 72 + 36, (4 - r) * 48 + 24);
        QTest::mousePress(pad->trackingView(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(pad->trackingView(), Qt::LeftButton, Qt::NoModifier, at);
    }
    TouchPadViewController *pad = nullptr;
};

// The cases fit cell = floor(5x) + 1 + 5·floor(5y) for x and y in [0, 1). For example, (0.9, 0.9)
// gives 4 + 1 + 20 = 25. A value of 1.0 or more, a negative value or NaN gives −1.
// 0.19999999999999998 stays in cell 1.
TEST(TrackpadGrid, NormalizedPositionToCell)
{
    const struct {
        double x, y;
        int cell;
    } cases[] = {
        {0.1, 0.1, 1},
        {0.9, 0.1, 5},
        {0.1, 0.9, 21},
        {0.9, 0.9, 25},
        {0.2, 0.0, 2},
        {0.19999999999999998, 0.0, 1},
        {0.9999999999999999, 0.0, 5},
        {1.0, 0.5, -1},
        {0.5, 1.0, -1},
        {-0.01, 0.5, -1},
        {0.5, -0.3, -1},
        {std::nan(""), 0.5, -1},
    };
    for (const auto &c : cases) EXPECT_EQ(TouchPadGrid::cellNumberAt({c.x, c.y}), c.cell) << c.x << "," << c.y;
}

// Centre of a cell, by column and row (row 0 at the bottom).
QPointF centre(int column, int row) { return {0.1 + 0.2 * column, 0.1 + 0.2 * row}; }

QList<QPointF> allCells()
{
    QList<QPointF> all;
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c) all << centre(c, r);
    return all;
}

TEST(TrackpadGrid, EventsCountDistinctCellsAndPassAtTheTwentyFifth)
{
    struct Event {
        QList<QPointF> touches;
        bool began;
        int type;
    };
    const struct {
        const char *name;
        QList<Event> events;
        QList<int> area;   // distinct cells counted, in order
        bool passes;
    } cases[] = {
        {"one cell touched again and resting",
         {{{centre(0, 0)}, true, 0}, {{centre(0, 0), centre(0, 0)}, false, 0}},
         {1},
         false},
        {"corners", {{{centre(0, 0), centre(4, 0), centre(0, 4), centre(4, 4)}, false, 0}}, {1, 5, 21, 25}, false},
        {"outside the grid", {{{{1.0, 0.5}, {0.5, 1.0}}, false, 0}}, {}, false},
        {"a swipe's began event", {{{centre(1, 0)}, true, TouchPadGrid::kSwipeEventType}}, {}, false},
        {"a moved event of the swipe type", {{{centre(1, 0)}, false, TouchPadGrid::kSwipeEventType}}, {2}, false},
        {"all cells in one event", {{allCells(), false, 0}}, {}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TouchPadGrid grid;
        // Only the verdict of the last event is checked.
        ItemVerdict last = ItemVerdict::None;
        for (const Event &e : c.events) last = grid.touch(e.touches, e.began, e.type);
        EXPECT_EQ(last == ItemVerdict::Pass, c.passes);
        // areaArray lists distinct cells in the order they were first counted. A repeated cell in
        // the same or a later event adds nothing, and a began event of the swipe type counts
        // nothing.
        if (!c.passes) { EXPECT_EQ(grid.areaArray(), c.area); }
    }
}

TEST(TrackpadGrid, PassComesOnceAndTouchesAfterItInTheEventCountNothing)
{
    TouchPadGrid grid;
    QList<QPointF> touches = allCells();
    // 24 cells, leaving out cell 25. The next event adds cell 25 after a repeated cell 1, which
    // passes, and the cell 13 after it is not counted.
    touches.removeLast();
    EXPECT_EQ(grid.touch(touches), ItemVerdict::None);
    EXPECT_EQ(grid.touch({centre(0, 0), centre(4, 4), centre(2, 2)}), ItemVerdict::Pass);
    EXPECT_EQ(grid.areaArray().size(), 25);
    EXPECT_EQ(grid.areaArray().last(), 25);
    EXPECT_EQ(grid.touch({centre(4, 4)}), ItemVerdict::None);   // no second pass
    // A stopped run forgets the count but keeps the cells' look; a new one clears both.
    grid.clearCount();
    EXPECT_TRUE(grid.areaArray().isEmpty());
    EXPECT_TRUE(grid.cellTouched(4, 4));
    grid.reset();
    EXPECT_FALSE(grid.cellTouched(4, 4));
    EXPECT_FALSE(grid.cellTouched(5, 0));
}

TEST_F(TrackpadTest, TwentyFiveCellsPassOnceAndReleaseTheLock)
{
    startCollecting();
    // While collecting, the left list is locked.
    EXPECT_EQ(AppDelegate::shared().LockPanel, 1);
    EXPECT_TRUE(pad->NextButton()->isVisible());
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c) {
            pressCell(c, r);
            // Each cell is pressed twice, and the second press adds nothing.
            pressCell(c, r);   // a cell touched again counts once
        }
    // The pass sets the row to 1 and item 1002 to 1, releases the lock and stops both the run and
    // the timer.
    EXPECT_EQ(AppDelegate::shared().rowStatus(rowIndex()), 1);
    EXPECT_EQ(AppDelegate::shared().ExamResult.value("1002"), 1);
    EXPECT_EQ(pad->status(), "Passed");
    EXPECT_EQ(AppDelegate::shared().LockPanel, 0);
    EXPECT_FALSE(pad->testing());
    EXPECT_FALSE(pad->timerActive());
    EXPECT_TRUE(pad->cellTouched(4, 4));   // cells keep their colour until the next run
    // Touches after the pass change nothing.
    pad->touchesAtNormalizedPositions({{0.5, 0.5}});
    EXPECT_TRUE(pad->areaArray().isEmpty());
}

TEST_F(TrackpadTest, ManyFingersInOneEventPassAtTheTwentyFifthCell)
{
    startCollecting();
    QList<QPointF> all;
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c) all << QPointF(0.1 + 0.2 * c, 0.1 + 0.2 * r);
    all << QPointF(0.5, 0.5);   // after the 25th: ignored
    pad->touchesAtNormalizedPositions(all);
    EXPECT_EQ(AppDelegate::shared().rowStatus(rowIndex()), 1);
    EXPECT_EQ(pad->status(), "Passed");
}

TEST_F(TrackpadTest, TouchesBeforeTheHintSheetClosesAndSwipeBeginsDoNotCount)
{
    // Sheets get no answer, so the hint stays open. Other alerts answer 1000.
    Alerts::setResponder([](const AlertSpec &a) {
        return a.sheet ? std::optional<int>() : std::optional<int>(1000);
    });   // the operator waits
    pad->StartButtonPressed();
    QTest::qWait(0);
    EXPECT_TRUE(pad->hintOpen());
    // A press while the hint is open counts nothing.
    pressCell(0, 0);
    EXPECT_TRUE(pad->areaArray().isEmpty());
    ASSERT_TRUE(Alerts::answerOpenSheet(Alerts::FirstButton));
    EXPECT_TRUE(pad->testing());
    // A began event of type 31 is ignored. The moved event of the same type below counts cell 1.
    pad->touchesAtNormalizedPositions({{0.1, 0.1}}, true, 31);
    EXPECT_TRUE(pad->areaArray().isEmpty());
    pad->touchesAtNormalizedPositions({{0.1, 0.1}}, false, 31);   // a moved event is never ignored for its type
    EXPECT_EQ(pad->areaArray(), QList<int>{1});
}

TEST_F(TrackpadTest, TimeOutOutsideARunFailsAndStays)
{
    startCollecting();
    // Row 50 shows whether the time-out moves the selection. Outside an auto-run, it does not.
    AppDelegate::shared().SelectedRow = 50;
    // 16 ticks run the countdown out, since it restarts at 15 as the last test shows. The item
    // fails with 0 and the lock is released.
    for (int i = 0; i < 16; ++i) pad->timerFired();
    QTest::qWait(0);
    EXPECT_EQ(AppDelegate::shared().rowStatus(rowIndex()), 0);
    EXPECT_EQ(pad->status(), "Failed");
    EXPECT_EQ(AppDelegate::shared().LockPanel, 0);
    EXPECT_EQ(AppDelegate::shared().SelectedRow.value_or(-9), 50);
}

TEST_F(TrackpadTest, TimeOutInARunWithTheHintOpenFreesTheListAndMovesOn)
{
    Alerts::setResponder([](const AlertSpec &a) {
        return a.sheet ? std::optional<int>() : std::optional<int>(1000);
    });   // nobody closes the hint
    // Starting the auto-run makes the shown page start its item, which opens the hint and locks
    // the list.
    AutoRunControl::AutoRun().setRunning(true);   // the shown page starts
    QTest::qWait(0);
    ASSERT_TRUE(pad->hintOpen());
    EXPECT_EQ(AppDelegate::shared().LockPanel, 1);
    for (int i = 0; i < 16; ++i) pad->timerFired();
    EXPECT_EQ(AppDelegate::shared().rowStatus(rowIndex()), 0);
    // The list must be able to follow the hand-over.
    EXPECT_EQ(AppDelegate::shared().LockPanel, 0);
    QTest::qWait(0);
    // The lock is released before the selection moves, and the selection goes to rowIndex() + 2,
    // past the separator to USB.
    EXPECT_EQ(AppDelegate::shared().SelectedRow.value_or(-9), rowIndex() + 2);
}

TEST_F(TrackpadTest, PointerMovementRestartsTheCountdownAndStartStopsTheRun)
{
    startCollecting();
    for (int i = 0; i < 10; ++i) pad->timerFired();
    QTest::mouseMove(pad->trackingView(), QPoint(10, 10));
    QTest::mousePress(pad, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    // Pointer movement over the tracking view and a press on the page both set the countdown back
    // to 15 after 10 ticks.
    EXPECT_EQ(pad->currSecond(), 15);
    pressCell(2, 2);
    // Start pressed during a run stops it. The count is emptied, the cells keep their look, and
    // the row stays untested at −1.
    pad->StartButtonPressed();   // stop: lock released, cells kept, no result
    EXPECT_EQ(AppDelegate::shared().LockPanel, 0);
    EXPECT_TRUE(pad->areaArray().isEmpty());
    EXPECT_TRUE(pad->cellTouched(2, 2));
    EXPECT_EQ(pad->status(), "Start");
    EXPECT_EQ(AppDelegate::shared().rowStatus(rowIndex()), -1);
}

}   // namespace
