#pragma once
// The life cycle every item page shares, without widgets: testing, the
// countdown and its restart on activity, the report through the test list,
// the hand-over to the next item, the auto-run observation and the swipe.
// It talks to the exam only through its ItemPort and counts on its
// TickSource, so it runs the same under a page and under a test's clock.
// What differs between items is in its ItemSpec; the page adds its own
// measurement through the hooks and feeds its verdicts back in.
#include "core/base/ItemStatus.h"
#include "tests/common/ItemPort.h"
#include "tests/common/ItemSpec.h"
#include "tests/common/ItemVerdict.h"
#include "tests/common/TickSource.h"
#include <QObject>
#include <functional>

class ItemSession : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void()> start{};   // the item's own start, last step of a start
        std::function<void()> stop{};   // the item's own stop, inside a stop
        std::function<void()> reset{};   // extra resets when the page appears
        std::function<void()> stopOwnTimers{};   // before a hand-over and when the page leaves
        std::function<void()> timeOut{};   // replaces everything the spec says of the time-out
        // Before a result is reported (pass, fail, not available): the item's
        // last readings for its log, or a reader its item stops first.
        std::function<void(ItemVerdict)> beforeResult{};
        // The item's verdict at the time-out, in place of the time-out action:
        // Pass, Fail or NotAvailable report it; MovedOn ends the item without
        // a result (leaveWithoutResult); None does nothing.
        std::function<ItemVerdict()> verdictAtTimeOut{};
        std::function<void()> toggling{};   // at every press of the status button, before it acts
        std::function<void()> runObserved{};   // auto-run seen running, before the start it makes
        std::function<void()> didAppear{};   // after the page began observing auto-run
        // Auto-run seen off while the page is shown (also its value when the
        // page appears with auto-run off), after any countdown stop it makes.
        std::function<void()> runEnded{};
        // At appearance, before auto-run is observed: true when the item has
        // nothing left to test; the page is then not observed, and the hook
        // has done what the page does instead (a hand-over, say).
        std::function<bool()> nothingLeftAtAppear{};
        // Replaces the start when auto-run turns on: the page starts itself
        // later (after an instruction sheet, say), or not at all.
        std::function<void()> autoStart{};
    };

    ItemSession(ItemSpec spec, ItemPort &port, TickSource &ticks, QObject *parent = nullptr);

    void setHooks(Hooks hooks) { m_hooks = std::move(hooks); }
    const ItemSpec &spec() const { return m_spec; }
    ItemPort &port() const { return m_port; }

    bool testing() const { return m_testing; }
    // Started, waiting for the page to begin testing (testingBeginsLater).
    bool starting() const { return m_starting; }
    int currSecond() const { return m_count; }
    bool countdownActive() const { return m_ticks.active(); }
    bool observingRunning() const { return m_observing; }
    bool monitorOn() const { return m_monitorOn; }
    QString status() const { return m_status; }

    // The status button: starts the item, or stops it without a result.
    void toggle();
    // The item is under way after its start (testingBeginsLater).
    void beginTesting();
    void startCountdown();
    void stopCountdown();
    void tick();

    // Results. They report also while idle; the toggle runs only while testing.
    void pass();
    void fail();
    void notAvailable();
    // A not-available reached another way than the item's usual one (an
    // operator's button, say), handing over by its own rule.
    void notAvailable(HandOver rule);
    // To the next item at once, without a result and without stopping.
    void moveOn();
    // To the item at that row at once, the same way.
    void moveOnToRow(int row);
    // Without a result: a running test stops, and while auto-run runs the next
    // item's page follows.
    void leaveWithoutResult();
    // The operator closed the page's sheet with a button: a hand-over that
    // waits for it (HandOver::WhenSheetAnsweredAndRunning) follows now.
    void sheetAnswered();
    // The count starts again from the countdown's start; the label shows it at
    // the next tick (as after a key press).
    void restartCount();
    void conclude(const ItemOutcome &outcome);
    // A page of several rows: each row's own result in the order given, with
    // its trace line ("<logName> Done" or " Failed"); then the run ends once
    // and hands over once (afterPass when every row passed, else afterFail).
    struct RowResult {
        QString key;
        ItemVerdict verdict = ItemVerdict::None;
        QString logName;
    };
    void concludeRows(const QList<RowResult> &rows);

    // A watched input event (one of ActivityMask) while the page is shown;
    // sheetOpen: one of the page's sheets was open when it came.
    void activity(unsigned eventBit, bool sheetOpen = false);
    // The auto-run state's "Running", observed while the page is shown.
    void runningChanged(bool running);

    void appear();   // about to be shown
    void didAppear();   // shown
    void disappear();   // about to be hidden

    // Swipe: horizontal scroll deltas between a touch's begin and end.
    void scrollWheel(double deltaX);
    void touchesBegan();
    void touchesEnded();

    // One of the six status texts; any other leaves the status as it was.
    void setStatus(const QString &status);
    static bool isStatusText(const QString &status);
    // The status after a stop, by the row.
    QString statusFromRow() const;

signals:
    void statusChanged(const QString &status);
    void countShown(int seconds);   // what the countdown label shows
    void started();   // after the item's own start
    void concluded(ItemVerdict verdict);   // after a result and its stop

private:
    bool applies(HandOver rule) const;
    void autoStart();
    void endWithResult(ItemVerdict verdict, HandOver rule);
    void timeOut();
    void handOver();
    void setCountShown(int seconds);
    int countdownStart() const;

    ItemSpec m_spec;
    ItemPort &m_port;
    TickSource &m_ticks;
    Hooks m_hooks;
    bool m_testing = false;
    bool m_starting = false;
    bool m_shown = false;
    bool m_observing = false;
    bool m_monitorOn = false;
    int m_count = 0;
    double m_scrollX = 0.0;
    quint64 m_showing = 0;   // changes at every appearance and disappearance
    bool m_handOverAfterSheet = false;
    QString m_status;
};
