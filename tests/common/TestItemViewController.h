#pragma once
// The one test-item page life cycle every item page derives from: status
// button, countdown, result reporting, hand-over to the next row while
// auto-run runs, swipe navigation and the key monitor that restarts the count.
//
// Pages give their item key, log name and title key, put their own widgets
// into contentArea(), and override the item hooks and variation points below.
// The page's row is looked up in allKeys whenever it is needed, so pages may be
// created before the test order exists.
#include <QWidget>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <functional>

class QLabel;
class QPushButton;
class QVBoxLayout;

class TestItemViewController : public QWidget {
    Q_OBJECT
public:
    // Event masks of the key monitor, with the platform's bit numbers.
    enum MonitorMask : unsigned {
        LeftMouseDownMask = 1u << 1,
        MouseMovedMask = 1u << 5,
        KeyDownMask = 1u << 10,
        FlagsChangedMask = 1u << 12,
    };

    TestItemViewController(const QString &itemKey, const QString &logName, const QString &titleKey,
                           QWidget *parent = nullptr);
    ~TestItemViewController() override;

    QString itemKey() const { return m_itemKey; }
    QString logName() const { return m_logName; }
    // The page's row: index of the item key in allKeys now, -1 when absent.
    virtual int CheckKey() const;
    // The row the hand-over selects: the next item's (CheckKey() + 2).
    virtual int nextRow() const;
    bool testing() const { return m_testing; }
    int currSecond() const { return m_currSecond; }
    bool timerActive() const { return m_timer.isActive(); }
    bool observingRunning() const { return bool(m_runningConnection); }
    bool monitorInstalled() const { return m_monitorInstalled; }
    QString status() const { return m_status; }
    QPushButton *StartButton() const { return m_startButton; }
    QLabel *CountDownLabel() const { return m_countDownLabel; }
    QLabel *TitleLabel() const { return m_titleLabel; }

    // Life-cycle operations.
    virtual void StartButtonPressed();
    virtual void startAutoRun();
    virtual void stopAutoRun();
    virtual void timerFired();
    virtual void DoneButtonPressed();
    virtual void FailButtonPressed();
    void SetStatusForButton(QPushButton *button, const QString &status);

    // What the key monitor does for a watched event: the count starts again.
    void restartCountdown();
    // Swipe input: horizontal scroll deltas between a touch's begin and end.
    void scrollWheel(double deltaX);
    void touchesBegan();
    void touchesEnded();

    // Test hooks: the countdown interval (0 = one second) and a call made
    // (queued) after every item start, e.g. to pass every page at once.
    static void setTickIntervalForTesting(int ms);
    static void setStartHookForTesting(std::function<void(TestItemViewController &)> hook);

protected:
    // Variation points.
    virtual int countdownStart() const;                 // 1: startSecond
    virtual void timeOut();                             // 2: FailButtonPressed
    virtual bool handOverAfterPass() const;             // 3: row reads 1 and auto-run runs
    virtual bool handOverAfterFail() const;             // 4: auto-run runs
    enum class Swipe { NextAndBack, NextOnly, BackOnly, None };
    virtual Swipe swipeMode() const { return Swipe::NextAndBack; }   // 5
    virtual QString stopStatus() const;                 // 6: from the row
    virtual unsigned monitorMask() const { return KeyDownMask | FlagsChangedMask; }   // 7
    virtual bool observeOnAppear() const { return true; }   // 8

    // Item hooks.
    virtual void itemStart() {}
    virtual void itemStop() {}
    virtual void resetOnAppear() {}
    virtual void cleanUpOnDisappear() {}
    virtual void stopOwnTimers() {}
    // The observation of Running. A page that already tests keeps testing
    // when a run starts, so the run does not stall on it.
    virtual void runningChanged(bool running);

    virtual void viewWillAppear();
    virtual void viewDidAppear();
    virtual void viewWillDisappear();

    void beginObservingRunning();
    void endObservingRunning();
    // SelectedRow := row + 2 and "SelectedRowUpdated", after the current event.
    void queueHandOver();
    void setTesting(bool t) { m_testing = t; }
    void setCurrSecond(int s);
    void showStatusFromRow(const QString &fallback = QStringLiteral("Start"));

    // Calls the test hook, if one is set, after the current event.
    void runStartHook();
    QWidget *contentArea() const { return m_content; }
    void log(const QString &text, unsigned level = 1) const;

    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool event(QEvent *event) override;

private:
    void applyCountdownColour();
    QString m_itemKey, m_logName, m_titleKey;
    bool m_testing = false;
    int m_currSecond = 0;
    double m_scrollX = 0.0;
    QTimer m_timer;
    QString m_status;
    bool m_monitorInstalled = false;
    bool m_shown = false;
    QMetaObject::Connection m_runningConnection;

    QWidget *m_viewForTitle = nullptr;
    QLabel *m_titleLabel = nullptr;
    QLabel *m_countDownLabel = nullptr;
    QPushButton *m_startButton = nullptr;
    QWidget *m_content = nullptr;
};
