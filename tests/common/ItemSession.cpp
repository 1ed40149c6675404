/*
 * Runs one item page's life cycle as a small state machine without widgets. Its flags are
 * m_testing and m_starting for a start, m_shown and m_showing for visibility, m_observing for
 * auto-run, and m_handOverAfterSheet for a hand-over that waits. A start (toggle) reports not
 * tested, loads the countdown and calls the page's start hook. Ticks count down to a time-out that
 * the spec or the hooks resolve. A result (pass, fail, notAvailable, concludeRows) reports through
 * the port, ends the run in endWithResult, then hands over by the spec's rule. The page calls
 * appear, didAppear and disappear in that order, and the paths that start, report or move on
 * refuse to act once the quit has begun.
 */
#include "tests/common/ItemSession.h"
#include "core/base/Quitting.h"
#include <QTimer>

// m_count first holds the auto-run startSecond read once here, not the spec's countdownSeconds;
// startCountdown loads the spec's value later.
ItemSession::ItemSession(ItemSpec spec, ItemPort &port, TickSource &ticks, QObject *parent)
    : QObject(parent),
      m_spec(std::move(spec)),
      m_port(port),
      m_ticks(ticks),
      m_count(port.startSecond()),
      m_status(QStringLiteral("Start"))
{
    // The quit began: the item under test stops without a result, and from
    // now on nothing starts, is judged or hands over (the guards below).
    connect(&Quitting::shared(), &Quitting::began, this, [this] {
        // The stop path of toggle has no quit guard, so a running test still runs its stop hook
        // and status reset before the flags below are cleared.
        if (m_testing) toggle();
        m_starting = false;
        m_handOverAfterSheet = false;
        m_observing = false;
        m_ticks.stop();
        if (m_hooks.stopOwnTimers) m_hooks.stopOwnTimers();
    });
}

// With countdownSeconds = 30 the countdown starts at 30; when it is unset and startSecond is 60,
// it starts at 60.
int ItemSession::countdownStart() const { return m_spec.countdownSeconds.value_or(m_port.startSecond()); }

void ItemSession::setCountShown(int seconds)
{
    // tick, startCountdown and stopCountdown change the count only through here, so the label
    // stays in step. activity and restartCount write m_count directly, and the label catches up at
    // the next tick.
    m_count = seconds;
    emit countShown(seconds);
}

// ------------------------------------------------------------ start, stop, countdown

void ItemSession::toggle()
{
    // The hook runs for both directions, before any flag changes, so it can still read testing()
    // to tell a start from a stop.
    if (m_hooks.toggling) m_hooks.toggling();
    if (m_testing) {
        m_testing = false;
        if (m_spec.locksPanel) m_port.setPanelLock(false);
        stopCountdown();
        if (m_hooks.stop) m_hooks.stop();
        // With PassedOrStart a stop shows Passed only when the row already reads passed, and Start
        // otherwise. This overrides whatever status stopCountdown set above.
        if (m_spec.stopStatus == StopStatus::PassedOrStart && m_port.rowStatus() != ItemStatus::Passed)
            setStatus(QStringLiteral("Start"));
        else setStatus(statusFromRow());
        return;
    }
    // Only a start is blocked by the quit; the stop branch above still runs, which the quit
    // handler relies on.
    if (Quitting::begun()) return;
    // The row is reset first, so the time-out's rowStatus checks read NotDone until a new result
    // arrives.
    m_port.reportNotTested();
    m_handOverAfterSheet = false;
    // With testingBeginsLater the start sets only m_starting, and beginTesting switches it over
    // later. A result that arrives while the page is only starting does not run the stop path.
    m_testing = !m_spec.testingBeginsLater;
    m_starting = m_spec.testingBeginsLater;
    if (m_spec.locksPanel) m_port.setPanelLock(true);
    setStatus(QStringLiteral("Testing"));
    // The count is loaded before the start hook runs, so the hook sees the full count.
    startCountdown();
    if (m_hooks.start) m_hooks.start();
    emit started();
}

void ItemSession::beginTesting()
{
    // The countdown is not touched; it has been loaded since the start.
    m_starting = false;
    m_testing = true;
}

void ItemSession::startCountdown()
{
    // The ticks stop first, so a restart reloads the count before ticking again.
    m_ticks.stop();
    // This loads countdownStart(), not the current count, so every start runs the full time.
    setCountShown(countdownStart());
    if (m_shown) m_ticks.start([this] { tick(); });   // the countdown runs only while the page is shown
    if (m_spec.statusFollowsCountdown) setStatus(QStringLiteral("Testing"));
}

void ItemSession::stopCountdown()
{
    m_ticks.stop();
    // A stop always reloads the auto-run startSecond, even when the spec has its own
    // countdownSeconds.
    setCountShown(m_port.startSecond());
    if (m_spec.statusFollowsCountdown) setStatus(statusFromRow());
}

void ItemSession::tick()
{
    // After the quit has begun, a tick only stops the source.
    if (Quitting::begun()) {
        m_ticks.stop();
        return;
    }
    // With a count of 3 the ticks show 2, 1 and 0, and the tick after that times out. A countdown
    // of N seconds therefore ends on tick N+1.
    if (m_count > 0) {
        setCountShown(m_count - 1);
        return;
    }
    if (m_count < 0) return;   // a negative count never times out
    // The ticks stop and the label reloads before any time-out handling, so a hook that restarts
    // the countdown starts from a clean state.
    m_ticks.stop();
    setCountShown(m_port.startSecond());
    // A timeOut hook replaces every time-out field of the spec except afterTimeOut.
    if (m_hooks.timeOut) {
        m_hooks.timeOut();
        if (applies(m_spec.afterTimeOut)) handOver();
        return;
    }
    timeOut();
}

void ItemSession::timeOut()
{
    // With ReportedTimeOut::HandOver, any row status other than NotDone hands over at once,
    // whether or not auto-run runs. The not-available rules below are never reached in that case.
    if (m_spec.timeOutWhenReported == ReportedTimeOut::HandOver && m_port.rowStatus() != ItemStatus::NotDone) {
        handOver();
        return;
    }
    // On a row that already reads not available, the time-out can be skipped entirely. It can also
    // jump to the next page through showNextItem directly instead of the queued hand-over.
    if (m_port.rowStatus() == ItemStatus::NotAvailable) {
        switch (m_spec.timeOutWhenNotAvailable) {
        case NotAvailableTimeOut::AsAnyOther: break;
        case NotAvailableTimeOut::Nothing: return;
        case NotAvailableTimeOut::ShowNextWhenRunning:
            if (m_port.autoRunRunning()) m_port.showNextItem();
            return;
        }
    }
    // The hook's verdict replaces the spec's TimeOutAction. None passes through conclude and does
    // nothing, and MovedOn leaves without a result and skips afterTimeOut.
    if (m_hooks.verdictAtTimeOut) {
        const ItemVerdict verdict = m_hooks.verdictAtTimeOut();
        if (verdict == ItemVerdict::MovedOn) {
            leaveWithoutResult();
            return;
        }
        // A reported verdict queues its own rule's hand-over inside conclude, and afterTimeOut
        // below is checked on top of it.
        conclude({verdict, {}, {}});
    } else {
        switch (m_spec.timeOut) {
        case TimeOutAction::Fail: fail(); break;
        // The test stays running and the ticks stay stopped; a later pass still reports over this
        // failure.
        case TimeOutAction::ReportFailure: m_port.reportFailed(); break;
        case TimeOutAction::ReportFailureAndStop:
            m_port.reportFailed();
            if (m_testing) toggle();
            break;
        case TimeOutAction::Nothing: break;
        }
    }
    if (applies(m_spec.afterTimeOut)) handOver();
}

// ------------------------------------------------------------ results and hand-over

bool ItemSession::applies(HandOver rule) const
{
    // Each rule is judged against the row and auto-run as they read at the call. endWithResult
    // calls this after the report, so the row rules see the result just reported.
    switch (rule) {
    case HandOver::Never: return false;
    case HandOver::Always: return true;
    case HandOver::WhenRunning: return m_port.autoRunRunning();
    case HandOver::WhenRowPassedAndRunning: return m_port.rowStatus() == ItemStatus::Passed && m_port.autoRunRunning();
    case HandOver::WhenRowReportedAndRunning:
        return m_port.rowStatus() != ItemStatus::NotDone && m_port.autoRunRunning();
    // This case arms m_handOverAfterSheet in endWithResult instead of handing over here.
    case HandOver::WhenSheetAnsweredAndRunning: return false;   // sheetAnswered() decides
    }
    return false;
}

void ItemSession::handOver()
{
    // Every hand-over comes through here: the page's own timers stop, the lock is released, and
    // the list moves one event later.
    if (Quitting::begun()) return;
    if (m_hooks.stopOwnTimers) m_hooks.stopOwnTimers();
    // The page is leaving: the list must be free to follow.
    if (m_spec.locksPanel) m_port.setPanelLock(false);
    m_port.queueHandOver();
}

void ItemSession::pass()
{
    if (Quitting::begun()) return;   // no verdict once the quit has begun
    // beforeResult runs before the report and the trace line, so the item can log its last
    // readings first.
    if (m_hooks.beforeResult) m_hooks.beforeResult(ItemVerdict::Pass);
    // doneLogName respells only the Done line. With logName "Keys" and doneLogName empty, the line
    // reads "Keys Done".
    m_port.log((m_spec.doneLogName.isEmpty() ? m_spec.logName : m_spec.doneLogName) + QLatin1String(" Done"));
    m_port.reportPassed();
    endWithResult(ItemVerdict::Pass, m_spec.afterPass);
}

void ItemSession::fail()
{
    if (Quitting::begun()) return;
    if (m_hooks.beforeResult) m_hooks.beforeResult(ItemVerdict::Fail);
    // A fail reports before its trace line, the reverse of a pass; concludeRows keeps the same two
    // orders.
    m_port.reportFailed();
    m_port.log(m_spec.logName + QLatin1String(" Failed"));
    endWithResult(ItemVerdict::Fail, m_spec.afterFail);
}

// This uses the spec's afterNotAvailable rule; the overload takes another rule.
void ItemSession::notAvailable() { notAvailable(m_spec.afterNotAvailable); }

void ItemSession::notAvailable(HandOver rule)
{
    if (Quitting::begun()) return;
    if (m_hooks.beforeResult) m_hooks.beforeResult(ItemVerdict::NotAvailable);
    m_port.reportNotAvailable();
    endWithResult(ItemVerdict::NotAvailable, rule);
}

// After the report: the countdown stops, a running test stops (showing the
// row's new status), and the rule decides the hand-over.
void ItemSession::endWithResult(ItemVerdict verdict, HandOver rule)
{
    // When a test runs, the toggle below replaces any status that stopCountdown set with the
    // stop's own status.
    stopCountdown();
    if (m_testing) toggle();
    // Every result sets or clears the sheet wait, so a wait left by an earlier result does not
    // outlive a new one.
    m_handOverAfterSheet = rule == HandOver::WhenSheetAnsweredAndRunning;
    // concluded is emitted before any hand-over is queued, while the page is still the current
    // one.
    emit concluded(verdict);
    if (applies(rule)) handOver();
}

void ItemSession::sheetAnswered()
{
    // The flag is cleared even when no hand-over follows, so answering a sheet twice hands over at
    // most once.
    const bool waiting = m_handOverAfterSheet;
    m_handOverAfterSheet = false;
    if (waiting && m_shown && m_port.autoRunRunning()) handOver();
}

void ItemSession::leaveWithoutResult()
{
    // A running test stops, but the page moves on only while auto-run runs; when idle, it stays
    // where it is.
    if (m_testing) toggle();
    if (m_port.autoRunRunning()) moveOn();
}

// This reloads the count without updating the label or restarting the ticks.
void ItemSession::restartCount() { m_count = countdownStart(); }

void ItemSession::moveOn()
{
    // Neither the test nor the countdown is stopped here. The page shows the next item at once
    // rather than queuing the list's hand-over.
    if (Quitting::begun()) return;
    emit concluded(ItemVerdict::MovedOn);
    if (m_spec.locksPanel) m_port.setPanelLock(false);
    m_port.showNextItem();
}

void ItemSession::moveOnToRow(int row)
{
    // Works like moveOn, but for the given row.
    if (Quitting::begun()) return;
    emit concluded(ItemVerdict::MovedOn);
    if (m_spec.locksPanel) m_port.setPanelLock(false);
    m_port.showItemAtRow(row);
}

void ItemSession::conclude(const ItemOutcome &outcome)
{
    // Pass, Fail and NotAvailable use the spec's default rules. The outcome's reason and examLog
    // are not read here.
    switch (outcome.verdict) {
    case ItemVerdict::None: return;
    case ItemVerdict::Pass: pass(); return;
    case ItemVerdict::Fail: fail(); return;
    case ItemVerdict::NotAvailable: notAvailable(); return;
    case ItemVerdict::MovedOn: moveOn(); return;
    }
}

void ItemSession::concludeRows(const QList<RowResult> &rows)
{
    // Each row reports by its key in the given order. None and MovedOn rows still reach reportKey,
    // whose base version ignores them.
    if (Quitting::begun()) return;
    bool allPassed = true;
    for (const RowResult &r : rows) {
        if (r.verdict == ItemVerdict::Pass) {
            m_port.log(r.logName + QLatin1String(" Done"));
            m_port.reportKey(r.key, ItemVerdict::Pass);
        } else if (r.verdict == ItemVerdict::Fail) {
            m_port.reportKey(r.key, ItemVerdict::Fail);
            m_port.log(r.logName + QLatin1String(" Failed"));
        } else {
            m_port.reportKey(r.key, r.verdict);
        }
        // A single row that did not pass fails the page: rows Pass, Fail, Pass end as Fail, under
        // afterFail.
        allPassed = allPassed && r.verdict == ItemVerdict::Pass;
    }
    // An empty list reports nothing and ends nothing, so the run and the status stay as they were.
    if (rows.isEmpty()) return;
    // Complete is set before endWithResult; if a test is running, its stop replaces Complete with
    // the status from the row.
    if (allPassed) setStatus(QStringLiteral("Complete"));
    endWithResult(allPassed ? ItemVerdict::Pass : ItemVerdict::Fail, allPassed ? m_spec.afterPass : m_spec.afterFail);
}

// ------------------------------------------------------------ observation and activity

void ItemSession::activity(unsigned eventBit, bool sheetOpen)
{
    // An event counts only while the monitor is on, which runs from appear to disappear, and only
    // when its bit is in monitorMask. With countRunsOnUnderSheet, events under an open sheet never
    // restart the count.
    if (sheetOpen && m_spec.countRunsOnUnderSheet) return;
    // The count starts again; the label shows it at the next tick.
    if (m_monitorOn && (eventBit & m_spec.monitorMask)) m_count = countdownStart();
}

void ItemSession::runningChanged(bool running)
{
    // Only didAppear sets m_observing; disappear and the quit clear it.
    if (!m_observing) return;
    if (running) {
        if (m_hooks.runObserved) m_hooks.runObserved();
        if (m_spec.autoRunStartDelayMs) {
            // The delayed start captures m_showing. If the page has left or reappeared since then,
            // the values differ and nothing starts. The start also waits until no start is under
            // way.
            QTimer::singleShot(*m_spec.autoRunStartDelayMs, this, [this, showing = m_showing] {
                if (showing == m_showing && m_observing && !m_testing && !m_starting) autoStart();
            });
            return;
        }
        // A page that already tests keeps testing when a run starts, so the
        // run does not stall on it.
        if (!m_testing && !m_starting) autoStart();
    } else {
        // On a run's end the countdown stops first when the spec asks for it, then the runEnded
        // hook runs.
        if (m_spec.stopCountdownWhenRunEnds) stopCountdown();
        if (m_hooks.runEnded) m_hooks.runEnded();
    }
}

void ItemSession::autoStart()
{
    if (Quitting::begun()) return;
    // An autoStart hook replaces the toggle entirely and decides whether and when the item starts.
    if (m_hooks.autoStart) m_hooks.autoStart();
    else toggle();
}

// ------------------------------------------------------------ appearance

void ItemSession::appear()
{
    // Each appearance changes the counter, so a delayed auto-start from an earlier showing finds a
    // different value.
    ++m_showing;
    m_shown = true;
    m_port.selectOwnRow();
    m_monitorOn = true;
    m_scrollX = 0.0;
    m_handOverAfterSheet = false;
    if (m_hooks.reset) m_hooks.reset();
    // Testing and starting are cleared without the stop path, so no stop hook runs, no lock is
    // released and no status is read from the row.
    m_testing = false;
    m_starting = false;
    setStatus(QStringLiteral("Start"));
}

void ItemSession::didAppear()
{
    // appearLogName respells only this line; logName is used otherwise.
    m_port.log((m_spec.appearLogName.isEmpty() ? m_spec.logName : m_spec.appearLogName)
               + QLatin1String(" View Did Appear"));
    // When nothing is left to test, observation stays off and auto-run never starts this page.
    if (m_hooks.nothingLeftAtAppear && m_hooks.nothingLeftAtAppear()) return;
    m_observing = true;
    runningChanged(m_port.autoRunRunning());   // the initial value
    // The hook runs after the first runningChanged, so it sees any start that auto-run made.
    if (m_hooks.didAppear) m_hooks.didAppear();
}

void ItemSession::disappear()
{
    // The counter changes here as well, so a delayed auto-start scheduled during this showing does
    // nothing.
    ++m_showing;
    // testing stays as it is; the next appearance clears it.
    m_monitorOn = false;
    if (m_hooks.stopOwnTimers) m_hooks.stopOwnTimers();
    m_observing = false;
    m_handOverAfterSheet = false;
    // The count reloads, and with statusFollowsCountdown the status follows the row, even though
    // m_testing is left as it is.
    stopCountdown();
    m_shown = false;
    // The lock is released on leaving even when the test stays running.
    if (m_spec.locksPanel) m_port.setPanelLock(false);
}

// ------------------------------------------------------------ swipe

void ItemSession::scrollWheel(double deltaX) { m_scrollX += deltaX; }
void ItemSession::touchesBegan() { m_scrollX = 0.0; }

void ItemSession::touchesEnded()
{
    // The horizontal total is read and cleared. Below -500 the next item follows through
    // queueHandOver directly, without handOver's timer stop and lock release. Above +500 the
    // previous page shows. For example, deltas of -300 and -250 give -550 and go forward.
    const double x = m_scrollX;
    m_scrollX = 0.0;
    const Swipe mode = m_spec.swipe;
    if (x < -500.0 && (mode == Swipe::NextAndBack || mode == Swipe::NextOnly)) m_port.queueHandOver();
    else if (x > 500.0 && (mode == Swipe::NextAndBack || mode == Swipe::BackOnly)) m_port.showPreviousItem();
}

// ------------------------------------------------------------ status

bool ItemSession::isStatusText(const QString &status)
{
    // These are the six texts setStatus accepts; any other text, including a misspelt one, is
    // ignored without notice.
    static const QStringList known{QStringLiteral("Start"),        QStringLiteral("Testing"),
                                   QStringLiteral("Passed"),       QStringLiteral("Failed"),
                                   QStringLiteral("NotAvailable"), QStringLiteral("Complete")};
    return known.contains(status);
}

void ItemSession::setStatus(const QString &status)
{
    if (!isStatusText(status)) return;
    m_status = status;
    emit statusChanged(status);
}

QString ItemSession::statusFromRow() const
{
    // NotAvailable reads as such only under StopStatus::FromRow; NotDone and NoTest read as Start.
    switch (m_port.rowStatus()) {
    case ItemStatus::Passed: return QStringLiteral("Passed");
    case ItemStatus::Failed: return QStringLiteral("Failed");
    case ItemStatus::NotAvailable:
        return m_spec.stopStatus == StopStatus::FromRow ? QStringLiteral("NotAvailable") : QStringLiteral("Start");
    case ItemStatus::NotDone:
    case ItemStatus::NoTest: break;
    }
    return QStringLiteral("Start");
}
