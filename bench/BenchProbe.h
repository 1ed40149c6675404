#pragma once
// What both benchmark programs measure, printed as "KEY value" lines on
// standard output for bench/run_bench.py:
//   PAINTED <ns>    wall clock (CLOCK_REALTIME, ns) when the list was first painted
//   RSS_KB <kB>     peak resident memory at that moment
//   GAP_<phase> <ms> longest wait between two ticks of a 5 ms main-thread timer
#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <cstdio>
#include <ctime>
#include <functional>

namespace Bench {

inline long long wallNs()
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

// With CORVANE_BENCH_SMAPS=FILE, the process's memory map with its resident
// sizes (/proc/self/smaps, then /proc/self/status and the thread names) goes to FILE when the peak
// is taken: where the memory lies, for tools/smaps_summary.py.
inline void dumpMemoryMap()
{
    const QString path = qEnvironmentVariable("CORVANE_BENCH_SMAPS");
    if (path.isEmpty()) return;
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    for (const char *source : {"/proc/self/smaps", "/proc/self/status"}) {
        QFile in(QString::fromLatin1(source));
        if (in.open(QIODevice::ReadOnly)) out.write(in.readAll());
    }
    // Which threads hold stacks and malloc arenas.
    for (const QString &task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        if (comm.open(QIODevice::ReadOnly)) out.write("Thread: " + comm.readAll());
    }
}

inline long peakRssKb()
{
    dumpMemoryMap();
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

inline void emitLine(const char *key, double value)
{
    std::printf("%s %.3f\n", key, value);
    std::fflush(stdout);
}

// A 5 ms timer on the main thread; the longest interval between its ticks
// since the last take() is how long the main thread was busy at a stretch.
class GapMeter : public QObject {
public:
    GapMeter()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_max = std::max(m_max, now - m_last);
            m_last = now;
        });
        m_clock.start();
        m_last = 0;   // the time before the event loop first runs counts too
        m_timer.start();
    }
    // The longest gap so far in ms, counting the one still open; then starts afresh.
    double take()
    {
        const qint64 now = m_clock.nsecsElapsed();
        const qint64 open = now - m_last;
        const double ms = double(std::max(m_max, open)) / 1e6;
        m_max = 0;
        m_last = now;
        return ms;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_max = 0;
};

// Calls fn once, after the first paint of view's viewport that shows rows.
class FirstPaint : public QObject {
public:
    FirstPaint(QAbstractScrollArea *view, std::function<bool()> hasRows, std::function<void()> fn)
        : m_hasRows(std::move(hasRows)),
          m_fn(std::move(fn))
    {
        view->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_done && m_hasRows()) {
            m_done = true;
            watched->removeEventFilter(this);
            // After this paint has reached the window.
            QTimer::singleShot(0, this, [this] { m_fn(); });
        }
        return false;
    }

private:
    std::function<bool()> m_hasRows;
    std::function<void()> m_fn;
    bool m_done = false;
};

}   // namespace Bench
