#pragma once
// The simulated Mac's bundle scripts: scripts.json gives, by script name, what
// a run prints and when it ends on SimClock ({"output", "delay", "status",
// "hang"}). A script the profile does not name prints nothing and ends at
// once with the shell's status 127, as a missing file would.
#include "platform/BundleScripts.h"

class SimBundleScripts : public BundleScripts {
public:
    QString path(const QString &name) const override;
    void run(const QString &name, int timeoutMs, qsizetype maxOutputBytes, QObject *context,
             std::function<void(const ScriptResult &)> done) override;

    // Runs started so far (tests).
    int runs() const { return m_runs; }

private:
    int m_runs = 0;
};
