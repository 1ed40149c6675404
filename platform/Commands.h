#pragma once
// Command-line tools and long-running processes this application starts.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

struct CommandResult {
    bool started = false;
    int exitStatus = -1;
    QByteArray output;   // standard output
};

// Tools run with an argument list, never through a shell.
class Commands : public QObject {
    Q_OBJECT
public:
    // Runs to the end. Thread-safe. An unknown command gives empty output.
    virtual CommandResult run(const QString &program, const QStringList &arguments) = 0;
    // Starts a long-running process (the CPU-load "yes"); returns its id, or -1.
    virtual qint64 start(const QString &program, const QStringList &arguments) = 0;
    // Ends one process that this application started, by its id.
    virtual bool terminate(qint64 pid) = 0;
    virtual QList<qint64> running() const = 0;
    virtual QString programOf(qint64 pid) const = 0;

signals:
    void processesChanged();
};
