#pragma once
// The trace log: lines from any thread, stamped with a date and a level 0..4,
// leaving in batches once a second through the delegate. Every line passes
// the redactor before it is queued and again before it leaves, and is queued
// as one line (Redaction::logLine): its line breaks and other control
// characters escaped.
#include <QObject>
#include <QString>
#include <QDateTime>
#include <QStringList>
#include <QList>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <mutex>

enum LogLevel : unsigned {
    LogLevelTrace = 0,
    LogLevelInfo = 1,
    LogLevelWarning = 2,
    LogLevelError = 3,
    LogLevelFault = 4
};

class ZevLogSender;

// The uploader. The sender calls it on the main thread.
class ZevLogSenderDelegate {
public:
    virtual ~ZevLogSenderDelegate() = default;
    // May the queued lines leave now (the machine's serial number and model known)?
    virtual bool lwLogSenderShouldStartSending(ZevLogSender *sender) = 0;
    // The fixed fields of every upload.
    virtual QVariantMap lwLogSenderGetParameterForAPI(ZevLogSender *sender) = 0;
    // Uploads params; reply must be called exactly once, on the main thread.
    virtual void lwLogSenderCallApiWithParam(ZevLogSender *sender, const QVariantMap &params,
                                             std::function<void(const QVariantMap &)> reply) = 0;
};

class ZevLogSender : public QObject {
    Q_OBJECT
public:
    static ZevLogSender &sharedInstance();

    void addLog(const QString &text) { addLog(text, QDateTime::currentDateTime(), LogLevelTrace); }
    void addLog(const QString &text, unsigned level) { addLog(text, QDateTime::currentDateTime(), level); }
    void addLog(const QString &text, const QDateTime &date) { addLog(text, date, LogLevelTrace); }
    void addLog(const QString &text, const QDateTime &date, unsigned level);

    // Lines queued and not yet handed over (for tests and diagnostics).
    QStringList queuedLines() const;
    // Lines handed over and not yet confirmed (for tests and diagnostics).
    int pendingBatchSize() const;

    // Main thread. start() restarts the 1 s timer; stop() keeps queue and batch.
    void start();
    void stop();
    bool isChecking() const { return m_timer.isActive(); }
    bool isSending() const { return m_isSending; }
    void removeAllLogs();
    // One timer step; public for tests.
    void checkLogs();
    // At termination: waits for a batch in flight, then sends what is left,
    // handling events meanwhile, for at most timeoutMs. True when nothing is
    // left unsent. Main thread.
    bool flush(int timeoutMs);
    void sendLogDidReply(const QVariantMap &reply);

    void setDelegate(ZevLogSenderDelegate *delegate) { m_delegate = delegate; }
    ZevLogSenderDelegate *delegate() const { return m_delegate; }

    // This run's log identifier, made on first use (first tick or crash
    // handler set-up) and fixed for the life of the process. Main thread.
    QString uuid();

    // The queue keeps at most this many lines (the newest); older ones are
    // dropped and counted, so a logger that cannot start never exhausts memory.
    void setQueueCap(int lines);
    int queueCap() const;
    quint64 numberOfOverflowDroppedLogs() const;

    struct Counters {
        quint64 added = 0, sent = 0, abandoned = 0;
        quint64 sendingTimes = 0, failed = 0, succeeded = 0, abandonedTimes = 0;
        double consuming = 0, consumingFailure = 0, consumingSuccess = 0;
    };
    Counters counters() const;
    QString logStateMessage();

    // Back to a fresh sender (tests only): empty queue and batch, zero counters,
    // no delegate, not sending, timer stopped. The uuid stays.
    void resetForTesting();

    static constexpr int DefaultQueueCap = 10000;

private:
    ZevLogSender();
    // Lines come from any thread. A standard lock: the thread sanitizer sees
    // it, where Qt's recursive mutex lives wholly in the (uninstrumented) library.
    mutable std::recursive_mutex m_lock;
    QStringList logs;
    QList<QDateTime> logDates;
    QList<unsigned> logLevels;
    QVariantList sendingData;
    QTimer m_timer;
    bool m_isSending = false;
    QDateTime m_sendingDate;
    QString m_uuid;
    ZevLogSenderDelegate *m_delegate = nullptr;
    int m_failureStreak = 0;
    bool m_imbalanceSeen = false;
    int m_queueCap = DefaultQueueCap;
    quint64 m_overflowDropped = 0;
    quint64 m_generation = 0;   // bumps on reset, so a late reply of an old batch is ignored
    Counters m_counters;
};
