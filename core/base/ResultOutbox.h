#pragma once
// Exam results on their way to the exam service. Each report's exam update
// and exam end are queued in order and sent one at a time. A request the
// service did not answer (no connection, a dropped or timed-out transfer, a
// gateway's 5xx) stays first in line and goes again, with the same body,
// until it does; the results behind it wait, so the service gets them all
// once and in order. A refusal is the service's answer: reported, not sent
// again. The operator is told once per outage that results are waiting. At
// quit, what waits has a last, bounded chance.
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>
#include <functional>

class QNetworkReply;

class ResultOutbox : public QObject {
    Q_OBJECT
public:
    static ResultOutbox &shared();

    // Queues a request of apiType (14 update or extras, 15 exam log, 17 end)
    // for the item itemKey; refused (may be empty) runs with the service's
    // reply when it refuses the request.
    void enqueue(const QString &itemKey, int apiType, const QVariantMap &body,
                 std::function<void(const QVariantMap &)> refused);

    bool isEmpty() const { return m_queue.isEmpty(); }
    int waitingRequests() const { return int(m_queue.size()); }
    // The items with a result not yet delivered, in the order reported.
    QStringList waitingItems() const;
    // The service did not answer the last request.
    bool isAway() const { return m_away; }
    // Sends the first waiting request now rather than at the next retry.
    void retryNow();
    // For the exam's end: done(true) once everything waiting is delivered (at
    // once when nothing waits), or done(false) as soon as a try now fails.
    // Nothing runs once context is gone.
    void whenDelivered(QObject *context, std::function<void(bool delivered)> done);
    // The alert that names the items whose results have not arrived.
    void alertUndelivered() const;

    // At quit: a last chance for what waits, lasting timeoutMs from the call
    // (never less, and past it by no more than the event that ends it); tried
    // at once and then every LastChanceRetryMs after a failed try until the
    // time is up, handling events but no user input meanwhile; the operator is
    // not alerted. No try outlasts it: a try (also one under way at the call)
    // is given up after LastChanceTryMs, or at the end, whichever comes first,
    // and goes again as any try the service did not answer. Nothing is sent
    // after it, and the items still waiting are named in the trace log and on
    // the standard error stream. True when nothing waits.
    bool deliverBeforeQuit(int timeoutMs);
    // The alert at a quit from the window that names the items whose results
    // have not arrived; it closes by itself after closeAfterMs.
    void alertNotArrivedAtQuit(int closeAfterMs) const;

    // Retries wait FirstRetryMs, doubling up to MaxRetryMs while the service stays away.
    static constexpr int FirstRetryMs = 1000;
    static constexpr int MaxRetryMs = 15000;
    // In the last chance a service back at any moment of it must still be
    // reached: no backing off there.
    static constexpr int LastChanceRetryMs = 200;
    // The longest a try may take in the last chance: a try the service holds
    // unanswered gives way to the next, which finds a service that is back.
    static constexpr int LastChanceTryMs = 1500;
    // The last chance has begun (tests).
    bool inLastChance() const { return m_quitting && !m_closed; }
    // Back to an empty outbox (tests only).
    void resetForTesting();

signals:
    // Everything queued has been delivered (or refused).
    void drained();
    // A request has not reached the service; the outbox will try again.
    void stalled();

private:
    ResultOutbox();
    struct Entry {
        QString itemKey;
        int apiType = 0;
        QVariantMap body;
        std::function<void(const QVariantMap &)> refused;
    };
    void sendFirst();
    // In the last chance: the try under way ends by LastChanceTryMs from its
    // start, or by the last chance's end.
    void boundTry();
    void replied(quint64 generation, const QVariantMap &reply, bool answered);
    void tellOperator();
    QString waitingItemNames() const;

    QList<Entry> m_queue;
    bool m_sending = false;
    bool m_away = false;
    int m_delayMs = FirstRetryMs;
    QTimer m_retry;
    QPointer<QNetworkReply> m_try;   // the try under way, when it left at once
    QElapsedTimer m_tryClock;   // since the try under way left
    QTimer m_tryBound;
    QDeadlineTimer m_lastChanceEnd;
    quint64 m_generation = 0;
    bool m_quitting = false;   // the last chance has begun: no waiting alert
    bool m_closed = false;   // and has ended: nothing more leaves
};
