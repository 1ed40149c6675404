#pragma once
// The trace log: lines from any thread, stamped with a date and a level 0..4,
// leaving in batches once a second through the delegate.
#include <QObject>
#include <QString>
#include <QDateTime>
#include <QRecursiveMutex>
#include <QStringList>
#include <QList>

enum LogLevel : unsigned { LogLevelTrace = 0, LogLevelInfo = 1, LogLevelWarning = 2, LogLevelError = 3, LogLevelFault = 4 };

class ZevLogSender : public QObject {
    Q_OBJECT
public:
    static ZevLogSender &sharedInstance();

    void addLog(const QString &text) { addLog(text, QDateTime::currentDateTime(), LogLevelTrace); }
    void addLog(const QString &text, unsigned level) { addLog(text, QDateTime::currentDateTime(), level); }
    void addLog(const QString &text, const QDateTime &date, unsigned level);

    // Lines queued and not yet handed over (for tests and diagnostics).
    QStringList queuedLines() const;

private:
    ZevLogSender() = default;
    mutable QRecursiveMutex m_lock;
    QStringList logs;
    QList<QDateTime> logDates;
    QList<unsigned> logLevels;
};
