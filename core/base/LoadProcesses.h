#pragma once
// The CPU-load processes that this application started. The load items start
// them here and end them here; at termination every one still running is
// ended by its own process id. Nothing is ever ended by name.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QStringList>

class LoadProcesses : public QObject {
    Q_OBJECT
public:
    static LoadProcesses &shared();

    // Starts one load process (by default one that writes to /dev/null
    // without a shell in between); returns its pid, or 0 when it failed.
    qint64 start(const QString &program = QStringLiteral("/usr/bin/yes"), const QStringList &args = {});
    // Ends and reaps every load process this registry started.
    void stopAll();
    // Pids of the load processes still running.
    QList<qint64> runningPids() const;

private:
    LoadProcesses() = default;
    QList<QPointer<QProcess>> m_processes;
};
