#include "core/base/ZevLogSender.h"
#include "core/base/CustomAPI.h"
#include "core/base/Redaction.h"
#include "core/base/ServiceReply.h"
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>
#include <QPointer>
#include <QUuid>

ZevLogSender &ZevLogSender::sharedInstance()
{
    static ZevLogSender *instance = new ZevLogSender();   // lives until the process ends
    return *instance;
}

ZevLogSender::ZevLogSender()
{
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &ZevLogSender::checkLogs);
}

void ZevLogSender::addLog(const QString &text, const QDateTime &date, unsigned level)
{
    // Masked, on one line and bounded before it is queued, outside the lock:
    // the caller may be any thread. Every line is escaped here, whoever wrote
    // it, so no outside text inside it (a reply, a page's text, a code) can
    // break it into lines that pass for entries of their own.
    const QString clean = Redaction::logLine(text, Redaction::MaxTraceLineChars);
    std::lock_guard locker(m_lock);
    logs.append(clean);
    logDates.append(date);
    logLevels.append(level);
    ++m_counters.added;
    if (logs.size() > m_queueCap) {
        const qsizetype drop = logs.size() - m_queueCap;
        logs.remove(0, drop);
        logDates.remove(0, drop);
        logLevels.remove(0, drop);
        m_overflowDropped += quint64(drop);
        m_counters.abandoned += quint64(drop);
    }
}

QStringList ZevLogSender::queuedLines() const
{
    std::lock_guard locker(m_lock);
    return logs;
}

int ZevLogSender::pendingBatchSize() const
{
    std::lock_guard locker(m_lock);
    return int(sendingData.size());
}

void ZevLogSender::start()
{
    stop();
    m_timer.start();
}

void ZevLogSender::stop() { m_timer.stop(); }

void ZevLogSender::removeAllLogs()
{
    std::lock_guard locker(m_lock);
    logs.clear();
    logDates.clear();
    logLevels.clear();
}

QString ZevLogSender::uuid()
{
    if (m_uuid.isEmpty()) m_uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    return m_uuid;
}

void ZevLogSender::checkLogs()
{
    if (m_isSending) return;
    m_isSending = true;
    uuid();

    // Secrets that became known since these lines were queued are masked too,
    // each line read back from its one-line form, so that a mask ends where
    // it ended when the line was queued.
    Redaction::refreshKnownSecrets();

    std::lock_guard locker(m_lock);
    if (logs.isEmpty() && sendingData.isEmpty()) {
        m_isSending = false;
        return;
    }
    if (!m_delegate || !m_delegate->lwLogSenderShouldStartSending(this)) {
        m_isSending = false;
        return;
    }
    for (qsizetype i = 0; i < logs.size(); ++i) {
        sendingData.append(QVariantMap{
            {QStringLiteral("TIME"), logDates[i].toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))},
            {QStringLiteral("MESSAGE"), Redaction::remaskLogLine(logs[i])},
            {QStringLiteral("LEVEL"), logLevels[i]},
        });
    }
    removeAllLogs();
    // A batch kept while the logger is away grows with every tick: it keeps
    // the newest lines within the queue's bound.
    if (sendingData.size() > m_queueCap) {
        const qsizetype drop = sendingData.size() - m_queueCap;
        sendingData.remove(0, drop);
        m_overflowDropped += quint64(drop);
        m_counters.abandoned += quint64(drop);
    }

    QVariantMap params = m_delegate->lwLogSenderGetParameterForAPI(this);
    params.insert(QStringLiteral("DATA"), sendingData);
    params.insert(QStringLiteral("UUID"), m_uuid);
    m_sendingDate = QDateTime::currentDateTime();
    const quint64 generation = m_generation;
    QPointer<ZevLogSender> self(this);
    m_delegate->lwLogSenderCallApiWithParam(this, params, [self, generation](const QVariantMap &reply) {
        if (self && self->m_generation == generation) self->sendLogDidReply(reply);
    });
}

bool ZevLogSender::flush(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs, Qt::PreciseTimer);
    auto waitForReply = [&] {
        if (!m_isSending || deadline.hasExpired()) return;
        QEventLoop loop;
        QTimer poll;
        connect(&poll, &QTimer::timeout, &loop, [&] {
            if (!m_isSending || deadline.hasExpired()) loop.quit();
        });
        poll.start(10);
        // The bound ends the wait on time, not at the next poll after it.
        QTimer end;
        end.setSingleShot(true);
        end.setTimerType(Qt::PreciseTimer);
        connect(&end, &QTimer::timeout, &loop, [&] {
            if (deadline.hasExpired()) loop.quit();
            else end.start(int((deadline.remainingTimeNSecs() + 999999) / 1000000));
        });
        end.start(int((deadline.remainingTimeNSecs() + 999999) / 1000000));
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    };
    auto nothingLeft = [this] {
        std::lock_guard locker(m_lock);
        return logs.isEmpty() && sendingData.isEmpty();
    };
    // A batch in flight first, then one round for the rest (a failed round is
    // tried again while time is left).
    waitForReply();
    for (int round = 0; round < 3 && !m_isSending && !nothingLeft() && !deadline.hasExpired(); ++round) {
        checkLogs();
        if (!m_isSending) return false;   // the delegate will not send yet
        waitForReply();
    }
    return !m_isSending && nothingLeft();
}

void ZevLogSender::sendLogDidReply(const QVariantMap &reply)
{
    {
        std::lock_guard locker(m_lock);
        const double elapsed =
            m_sendingDate.isValid() ? m_sendingDate.msecsTo(QDateTime::currentDateTime()) / 1000.0 : 0;
        ++m_counters.sendingTimes;
        m_counters.consuming += elapsed;
        const quint64 lines = quint64(sendingData.size());
        if (ServiceReply::succeeded(reply)) {
            m_failureStreak = 0;
            ++m_counters.succeeded;
            m_counters.consumingSuccess += elapsed;
            m_counters.sent += lines;
            sendingData.clear();
        } else {
            const int before = m_failureStreak++;
            ++m_counters.failed;
            m_counters.consumingFailure += elapsed;
            // A batch that did not reach the logger is kept for the next
            // tick, however long it is away; one the logger refuses is
            // dropped from the third failure in a row.
            const bool away = ServiceReply::result(reply) == CustomAPI::TransportFailure;
            if (!away && before >= 2) {
                ++m_counters.abandonedTimes;
                m_counters.abandoned += lines;
                sendingData.clear();
            }
        }
    }
    m_isSending = false;
}

void ZevLogSender::setQueueCap(int lines)
{
    std::lock_guard locker(m_lock);
    m_queueCap = qMax(1, lines);
}

int ZevLogSender::queueCap() const
{
    std::lock_guard locker(m_lock);
    return m_queueCap;
}

quint64 ZevLogSender::numberOfOverflowDroppedLogs() const
{
    std::lock_guard locker(m_lock);
    return m_overflowDropped;
}

ZevLogSender::Counters ZevLogSender::counters() const
{
    std::lock_guard locker(m_lock);
    return m_counters;
}

QString ZevLogSender::logStateMessage()
{
    const Counters c = counters();
    auto avg = [](double sum, quint64 n) { return n ? sum / double(n) : 0.0; };
    QString text = QString::asprintf(
        "Log state: %llu/%llu/%llu, API: %llu/%llu/%llu/%llu, AT: %.1f/%.1f/%.1f", (unsigned long long)c.added,
        (unsigned long long)c.sent, (unsigned long long)c.abandoned, (unsigned long long)c.failed,
        (unsigned long long)c.abandonedTimes, (unsigned long long)c.succeeded, (unsigned long long)c.sendingTimes,
        avg(c.consumingFailure, c.failed), avg(c.consumingSuccess, c.succeeded), avg(c.consuming, c.sendingTimes));
    const bool imbalance = c.added < c.sent + c.abandoned;
    if (imbalance) text += QLatin1String(" (ILB)");
    else if (m_imbalanceSeen) text += QLatin1String(" (ILBx)");
    m_imbalanceSeen = m_imbalanceSeen || imbalance;
    return text;
}

void ZevLogSender::resetForTesting()
{
    stop();
    std::lock_guard locker(m_lock);
    logs.clear();
    logDates.clear();
    logLevels.clear();
    sendingData.clear();
    m_isSending = false;
    m_delegate = nullptr;
    m_failureStreak = 0;
    m_imbalanceSeen = false;
    m_queueCap = DefaultQueueCap;
    m_overflowDropped = 0;
    m_counters = Counters();
    ++m_generation;
}
