#pragma once
// Real processes of this host that the application starts itself: started
// without a shell, output to the null device, and ended only through a
// process descriptor taken at start, so a stop can never reach a process that
// is not ours (not even one that got the id of an ended one). Each process
// is our child and asks the kernel to end it when we end, even by SIGKILL.
// Thread-safe.
#include <QList>
#include <QString>
#include <QStringList>

namespace HostProcesses {
// Starts the program with its arguments; its id, or -1 when it did not start.
qint64 start(const QString &program, const QStringList &arguments);
// Asks one of our processes to end (SIGTERM) and returns at once; a helper
// thread ends it for good (SIGKILL) when it is still there after a grace
// period. False when the id is not one of ours.
bool terminate(qint64 pid);
// Our processes that have not ended yet (including those being ended).
QList<qint64> running();
QString programOf(qint64 pid);
// Waits until none of the given processes of ours runs, up to msecs; ends
// the rest by force then. For the termination path, never the window.
bool waitForEnd(const QList<qint64> &pids, int msecs);
// Ends every process of ours at once (SIGKILL through its descriptor).
// Async-signal-safe: for a crash handler, before the program dies.
void endAllNow() noexcept;
}   // namespace HostProcesses
