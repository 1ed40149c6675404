#pragma once
// How one item page departs from the common life cycle, as data. A page
// fills the fields it differs in and leaves the rest.
#include <QString>
#include <QStringList>
#include <optional>

// Event masks of the key monitor, with the platform's bit numbers.
enum ActivityMask : unsigned {
    LeftMouseDownMask = 1u << 1,
    MouseMovedMask = 1u << 5,
    KeyDownMask = 1u << 10,
    FlagsChangedMask = 1u << 12,
};

// When a result hands over to the next item.
enum class HandOver {
    Never,
    Always,   // whether auto-run runs or not
    WhenRunning,   // auto-run runs
    WhenRowPassedAndRunning,   // the row reads passed and auto-run runs
    WhenRowReportedAndRunning,   // the row no longer reads not tested and auto-run runs
    // Once the operator closes the page's sheet with a button
    // (ItemSession::sheetAnswered) while the page is shown and auto-run runs.
    WhenSheetAnsweredAndRunning,
};

// What the countdown's end does (after the count has stopped and reloaded).
enum class TimeOutAction {
    Fail,   // the item fails: report, trace line, stop, hand-over by afterFail
    // The row fails without a trace line and the run stays open: a later
    // pass replaces the failure.
    ReportFailure,
    ReportFailureAndStop,   // the row fails without a trace line and the run stops
    Nothing,   // no result; the run stays as it is
};

// The countdown's end while the row already reads not available.
enum class NotAvailableTimeOut {
    AsAnyOther,   // as the time-out action says
    Nothing,
    ShowNextWhenRunning,   // the next item's page at once, while auto-run runs
};

// The countdown's end while the row already holds a result (passed, failed
// or not available).
enum class ReportedTimeOut {
    AsAnyOther,   // as the fields above say
    HandOver,   // no further result; hand over to the next item, auto-run or not
};

enum class Swipe { NextAndBack, NextOnly, BackOnly, None };

// What the status button shows after a stop.
enum class StopStatus {
    FromRow,   // passed, failed, not available or "Start"
    FromRowNoNotAvailable,   // passed, failed or "Start"
    PassedOrStart,   // the stop itself: "Passed" or "Start"; the countdown's stop as FromRowNoNotAvailable
};

struct ItemSpec {
    // Row keys: the first is the page's own; a page of several rows reports
    // them all and hands over after the last present one.
    QStringList keys{};
    QString logName{};   // trace lines "<logName> View Did Appear", " Done", " Failed"
    QString doneLogName{};   // when the " Done" line spells the name otherwise
    QString appearLogName{};   // when the " View Did Appear" line spells the name otherwise
    QString titleKey{};
    QString tab{};   // the tab identifier when it is not the item key

    // Seconds of the countdown when it starts and when activity restarts it;
    // none: the auto-run state's "startSecond". A stop or time-out always
    // reloads "startSecond".
    std::optional<int> countdownSeconds{};
    HandOver afterPass = HandOver::WhenRowPassedAndRunning;
    HandOver afterFail = HandOver::WhenRunning;
    HandOver afterNotAvailable = HandOver::WhenRunning;
    // A second hand-over once a time-out has failed the item.
    HandOver afterTimeOut = HandOver::Never;
    TimeOutAction timeOut = TimeOutAction::Fail;
    NotAvailableTimeOut timeOutWhenNotAvailable = NotAvailableTimeOut::AsAnyOther;
    ReportedTimeOut timeOutWhenReported = ReportedTimeOut::AsAnyOther;
    Swipe swipe = Swipe::NextAndBack;
    StopStatus stopStatus = StopStatus::FromRow;
    // The status button also follows the countdown: "Testing" when it
    // starts, the row's status when it stops.
    bool statusFollowsCountdown = false;
    unsigned monitorMask = KeyDownMask | FlagsChangedMask;
    // The countdown keeps running while one of the page's sheets is open: the
    // keys that answer it do not restart the count.
    bool countRunsOnUnderSheet = false;
    // Auto-run turning off stops the countdown.
    bool stopCountdownWhenRunEnds = false;
    // The page holds the panel lock from its start until it stops or leaves.
    bool locksPanel = false;
    // The start leaves testing off until the page says the item is under way
    // (an instruction sheet first, say).
    bool testingBeginsLater = false;
    // Auto-run starts the item this long after the page appeared (or after the
    // run began); a page that has gone by then starts nothing.
    std::optional<int> autoRunStartDelayMs{};

    QString itemKey() const { return keys.value(0); }
    QString tabIdentifier() const { return tab.isEmpty() ? itemKey() : tab; }
};
