#pragma once
// The beat of a countdown: a repeating one-second timer in the application,
// a hand-driven clock in tests.
#include <QTimer>
#include <functional>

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

    // Every TimerTicks made afterwards beats this often instead (0: its own interval).
    static void setIntervalForTesting(int ms);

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
