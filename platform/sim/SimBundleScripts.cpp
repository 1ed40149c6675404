/*
 * Answers bundle-script paths and runs from the profile. A run executes nothing; it is looked up
 * in the "scripts" section, shaped into a ScriptResult with the time-out and output limits
 * applied, and handed to the callback on SimClock after the script's delay.
 */
#include "platform/sim/SimBundleScripts.h"
#include "platform/sim/MachineProfile.h"
#include <QJsonObject>
#include <cmath>

QString SimBundleScripts::path(const QString &name) const
{
    const QString shipped = MachineProfile::resourceFile(QStringLiteral("scripts/") + name);
    // A file shipped among the profile resources wins; otherwise the installed bundle's path is
    // used.
    return shipped.isEmpty() ? QStringLiteral("/Applications/Corvane.app/Contents/Resources/") + name : shipped;
}

void SimBundleScripts::run(const QString &name, int timeoutMs, qsizetype maxOutputBytes, QObject *context,
                           std::function<void(const ScriptResult &)> done)
{
    // A missing context or callback runs nothing and is not counted.
    if (!context || !done) return;
    ++m_runs;
    const QJsonValue entry = MachineProfile::current().section(QStringLiteral("scripts")).toObject().value(name);
    const QJsonObject o = entry.toObject();
    ScriptResult r;
    r.started = true;
    r.output = o.value(QLatin1String("output")).toString().toUtf8();
    r.exitStatus = entry.isObject() ? o.value(QLatin1String("status")).toInt(0) : 127;
    double delay = o.value(QLatin1String("delay")).toDouble(0);
    if (!std::isfinite(delay) || delay < 0) delay = 0;
    const double limit = qMax(0, timeoutMs) / 1000.0;
    // Example: timeoutMs 2000 with "delay" 3 ends at 2 seconds, timed out, with status -1.
    if (o.value(QLatin1String("hang")).toBool(false) || delay > limit) {
        // Still running at the time-out: ended there, with what it printed so far.
        r.timedOut = true;
        r.exitStatus = -1;
        delay = limit;
    }
    // A negative limit keeps all output.
    if (maxOutputBytes >= 0 && r.output.size() > maxOutputBytes) {
        r.output.truncate(maxOutputBytes);
        r.truncated = true;
    }
    SimClock::callAt(SimClock::elapsedSeconds() + delay, context, [done = std::move(done), r] { done(r); });
}
