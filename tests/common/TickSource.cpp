/*
 * Implements the two clocks that make page timers. TimerClock hands out TimerTicks, each a
 * repeating QTimer, and can force one interval on all of them. ManualClock keeps a shared State
 * holding virtual time and one record per timer; its ClockTicks handles edit those records, and
 * advance() fires due beats one at a time in time order. The handles and the clock share State
 * through shared_ptr, so a handle may outlive its clock. A destroyed handle marks its record dead,
 * and makeTicks drops dead records.
 */
#include "tests/common/TickSource.h"
#include <algorithm>

TimerTicks::TimerTicks(int intervalMs) : m_intervalMs(intervalMs)
{
    // The callback is read at each timeout, so start() can swap it without reconnecting; before
    // the first start nothing is called.
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        if (m_onTick) m_onTick();
    });
}

void TimerTicks::start(std::function<void()> onTick)
{
    m_onTick = std::move(onTick);
    // Starting an active QTimer restarts it, so a second start resets the phase of the beat.
    m_timer.start(m_intervalMs);
}

void TimerTicks::stop() { m_timer.stop(); }

std::unique_ptr<TickSource> TimerClock::makeTicks(int intervalMs)
{
    // A positive everyMs replaces every requested interval: TimerClock(10) makes a 1000 ms
    // countdown beat every 10 ms; with 0 each timer keeps its own.
    return std::make_unique<TimerTicks>(m_everyMs > 0 ? m_everyMs : intervalMs);
}

TimerClock &TimerClock::system()
{
    static TimerClock clock;
    return clock;
}

// ------------------------------------------------------------ manual clock

struct ManualClock::State {
    // Interval and due are in virtual ms; alive turns false once the handle is destroyed.
    struct Timer {
        qint64 interval = 1;
        qint64 due = 0;
        bool active = false;
        bool alive = true;
        std::function<void()> onTick;
    };
    qint64 now = 0;
    std::vector<std::shared_ptr<Timer>> timers;
};

namespace {
class ClockTicks : public TickSource {
public:
    ClockTicks(std::shared_ptr<ManualClock::State> state, std::shared_ptr<ManualClock::State::Timer> timer)
        : m_state(std::move(state)),
          m_timer(std::move(timer))
    {
    }
    // The record stays in the clock's list, so clearing these flags makes advance skip it, and
    // dropping onTick releases whatever the callback captured.
    ~ClockTicks() override
    {
        m_timer->alive = false;
        m_timer->active = false;
        m_timer->onTick = nullptr;
    }
    void start(std::function<void()> onTick) override
    {
        m_timer->onTick = std::move(onTick);
        m_timer->active = true;
        // With now 300 and interval 1000, the first beat falls due at 1300.
        m_timer->due = m_state->now + m_timer->interval;
    }
    void stop() override { m_timer->active = false; }
    bool active() const override { return m_timer->active; }

private:
    std::shared_ptr<ManualClock::State> m_state;
    std::shared_ptr<ManualClock::State::Timer> m_timer;
};
}   // namespace

ManualClock::ManualClock() : m_state(std::make_shared<State>()) {}

std::unique_ptr<TickSource> ManualClock::makeTicks(int intervalMs)
{
    auto timer = std::make_shared<State::Timer>();
    // Intervals below 1 become 1, so due always grows and advance cannot loop forever.
    timer->interval = std::max(1, intervalMs);
    std::erase_if(m_state->timers, [](const auto &t) { return !t->alive; });
    m_state->timers.push_back(timer);
    return std::make_unique<ClockTicks>(m_state, timer);
}

void ManualClock::advance(qint64 ms)
{
    // A beat may destroy the ManualClock, so this local copy is what keeps State alive until the
    // loop ends.
    const std::shared_ptr<State> state = m_state;   // a beat may destroy this clock's owner, not its state
    // A negative ms counts as 0.
    const qint64 until = state->now + std::max<qint64>(0, ms);
    for (;;) {
        std::shared_ptr<State::Timer> next;
        // The loop fires one beat per pass and then rescans, so it sees a timer that a beat
        // started or stopped. With A every 300 and B every 500, both started at 0, advance(1000)
        // beats A@300, B@500, A@600, A@900.
        for (const auto &t : state->timers)   // the earliest due; the first made at a tie
            if (t->alive && t->active && t->due <= until && (!next || t->due < next->due)) next = t;
        if (!next) break;
        state->now = next->due;
        // Due moves on before the beat, so a beat that calls start() overrides it with now plus
        // interval.
        next->due += next->interval;
        // The beat runs from this copy because it may destroy its handle, which clears onTick.
        const std::function<void()> beat = next->onTick;   // the beat may stop or restart its timer
        if (beat) beat();
    }
    // Time ends at until even when no timer fell due.
    state->now = until;
}

qint64 ManualClock::now() const { return m_state->now; }

int ManualClock::activeCount() const
{
    // Dead records still waiting to be pruned are not counted.
    return int(std::count_if(m_state->timers.begin(), m_state->timers.end(),
                             [](const auto &t) { return t->alive && t->active; }));
}
