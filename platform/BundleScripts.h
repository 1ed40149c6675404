#pragma once
// Shell scripts of the application's bundle ("Script.sh"), run through
// "/bin/sh" with the script's path as the one argument. A run never blocks
// the caller: its end (or its time-out) comes back on the main thread.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>

struct ScriptResult {
    bool started = false;   // the shell ran
    bool timedOut = false;   // ended by the time-out (the output is what came before)
    bool truncated = false;   // output beyond the bound was dropped
    int exitStatus = -1;
    QByteArray output;   // standard output, at most the bound given to run()
};

class BundleScripts {
public:
    virtual ~BundleScripts() = default;
    // The script's path in the bundle's resource folder.
    virtual QString path(const QString &name) const = 0;
    // Runs the script; done(result) on the main thread when it ends, or after
    // timeoutMs, when the script is ended (a script this application started,
    // by its id). Output beyond maxOutputBytes is dropped. Deleting context
    // ends the run without a call.
    virtual void run(const QString &name, int timeoutMs, qsizetype maxOutputBytes, QObject *context,
                     std::function<void(const ScriptResult &)> done) = 0;
};
