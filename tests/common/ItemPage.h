#pragma once
// The widgets every item page shows, bound to its ItemSession: the title,
// the countdown label and the status button, plus the key monitor, the
// swipe input and the page's appearance. A page derives from it, puts its own
// widgets into contentArea(), fills the session's hooks and feeds its
// verdicts to session(). The life cycle itself lives in ItemSession.
#include "tests/common/ExamItemPort.h"
#include "tests/common/ItemSession.h"
#include "tests/common/TickSource.h"
#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QPushButton;

// Runs then() delayMs after widget is first painted, once (never if widget
// goes first). Work a page can do once it is on the screen then does not
// lengthen its first showing, the stall an operator sees.
void afterFirstPaint(QWidget *widget, int delayMs, std::function<void()> then);

class ItemPage : public QWidget {
    Q_OBJECT
public:
    explicit ItemPage(const ItemSpec &spec, QWidget *parent = nullptr);
    ~ItemPage() override;

    ItemSession &session() { return m_session; }
    const ItemSession &session() const { return m_session; }
    QString itemKey() const { return m_session.spec().itemKey(); }
    QString logName() const { return m_session.spec().logName; }

    // The life-cycle operations under their usual names.
    int CheckKey() const { return m_port.row(); }
    void StartButtonPressed() { m_session.toggle(); }
    void startAutoRun() { m_session.startCountdown(); }
    void stopAutoRun() { m_session.stopCountdown(); }
    void timerFired() { m_session.tick(); }
    void DoneButtonPressed() { m_session.pass(); }
    void FailButtonPressed() { m_session.fail(); }
    void SetStatusForButton(QPushButton *button, const QString &status);
    void scrollWheel(double deltaX) { m_session.scrollWheel(deltaX); }
    void touchesBegan() { m_session.touchesBegan(); }
    void touchesEnded() { m_session.touchesEnded(); }

    bool testing() const { return m_session.testing(); }
    int currSecond() const { return m_session.currSecond(); }
    bool timerActive() const { return m_session.countdownActive(); }
    bool observingRunning() const { return m_session.observingRunning(); }
    bool monitorInstalled() const { return m_session.monitorOn(); }
    QString status() const { return m_session.status(); }
    QPushButton *StartButton() const { return m_startButton; }
    QLabel *CountDownLabel() const { return m_countDownLabel; }
    QLabel *TitleLabel() const { return m_titleLabel; }

    // The clock that beats the countdown and the page's own timers (none:
    // real timers). Set before the page first starts anything; the host of
    // the pages sets it (ItemPageHost), a page test passes a ManualClock.
    void setClock(TickClock *clock) { m_clock = clock; }
    TickClock &clock() const;

protected:
    QWidget *contentArea() const { return m_content; }
    // A timer of the page's rules, beating every intervalMs on the page's
    // clock. Owned by the page; stop it in the stopOwnTimers hook.
    std::unique_ptr<TickSource> makeTicks(int intervalMs);

    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool event(QEvent *event) override;

private:
    void setMonitor(bool on);
    TickClock *m_clock = nullptr;
    ExamItemPort m_port;
    std::unique_ptr<TickSource> m_ticks;
    ItemSession m_session;
    bool m_shown = false;
    bool m_monitorInstalled = false;

    QWidget *m_viewForTitle = nullptr;
    QLabel *m_titleLabel = nullptr;
    QLabel *m_countDownLabel = nullptr;
    QPushButton *m_startButton = nullptr;
    QWidget *m_content = nullptr;
};
