#pragma once
// The beat of a page's timers: the countdown and every extra timer of a
// page's rules. In the application they are repeating timers on the main
// thread's event loop; in tests a hand-driven clock beats them. A page makes
// its timers through its clock (ItemPage::makeTicks) and never a raw QTimer.
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

class TickSource {
public:
    virtual ~TickSource() = default;
    // Calls onTick at every beat until stop(); starting again restarts the beat.
    virtual void start(std::function<void()> onTick) = 0;
    virtual void stop() = 0;
    virtual bool active() const = 0;
};

// A repeating timer on the main thread's event loop.
class TimerTicks : public TickSource {
public:
    explicit TimerTicks(int intervalMs = 1000);
    void start(std::function<void()> onTick) override;
    void stop() override;
    bool active() const override { return m_timer.isActive(); }
    int intervalMs() const { return m_intervalMs; }

private:
    QTimer m_timer;
    int m_intervalMs;
    std::function<void()> m_onTick;
};

// Beats only when told to.
class ManualTicks : public TickSource {
public:
    void start(std::function<void()> onTick) override
    {
        m_onTick = std::move(onTick);
        m_active = true;
    }
    void stop() override { m_active = false; }
    bool active() const override { return m_active; }
    // One beat; nothing while stopped.
    void tick()
    {
        if (m_active && m_onTick) m_onTick();
    }

private:
    std::function<void()> m_onTick;
    bool m_active = false;
};

// Makes the timers of item pages.
class TickClock {
public:
    virtual ~TickClock() = default;
    virtual std::unique_ptr<TickSource> makeTicks(int intervalMs) = 0;
};

// Real timers. everyMs > 0 makes every timer beat that often instead of at
// its own interval (a whole exam in a few seconds).
class TimerClock : public TickClock {
public:
    explicit TimerClock(int everyMs = 0) : m_everyMs(everyMs) {}
    std::unique_ptr<TickSource> makeTicks(int intervalMs) override;
    // The application's clock: every timer at its own interval.
    static TimerClock &system();

private:
    int m_everyMs;
};

// A hand-driven clock for tests: time moves only by advance(), which beats
// every started timer whose beat falls due, in time order (at equal times in
// the order the timers were made). A timer beats first one interval after its
// start. Timers made by it may outlive it.
class ManualClock : public TickClock {
public:
    ManualClock();
    std::unique_ptr<TickSource> makeTicks(int intervalMs) override;
    void advance(qint64 ms);
    qint64 now() const;
    // Timers made by this clock that are started now.
    int activeCount() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};
