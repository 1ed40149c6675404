#include "tests/common/TickSource.h"

namespace {
int g_testIntervalMs = 0;
}

TimerTicks::TimerTicks(int intervalMs) : m_intervalMs(intervalMs)
{
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        if (m_onTick) m_onTick();
    });
}

void TimerTicks::start(std::function<void()> onTick)
{
    m_onTick = std::move(onTick);
    m_timer.start(g_testIntervalMs > 0 ? g_testIntervalMs : m_intervalMs);
}

void TimerTicks::stop() { m_timer.stop(); }

void TimerTicks::setIntervalForTesting(int ms) { g_testIntervalMs = ms; }
