#pragma once
// A profile section's timeline: [{"at": seconds, field: value, ...}, ...].
// The state at a moment is the section's own fields, overlaid by every entry
// due by then, in the order of their seconds (a null field removes it).
#include "platform/sim/MachineProfile.h"
#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>

namespace SimTimeline {

inline QJsonObject stateAt(const QJsonObject &section, const QString &timelineKey, double now)
{
    QJsonObject state = section;
    state.remove(timelineKey);
    QList<QJsonObject> due;
    for (const QJsonValue &v : section.value(timelineKey).toArray()) {
        const QJsonObject e = v.toObject();
        if (e.value(QLatin1String("at")).toDouble(0) <= now) due.append(e);
    }
    std::stable_sort(due.begin(), due.end(), [](const QJsonObject &a, const QJsonObject &b) {
        return a.value(QLatin1String("at")).toDouble() < b.value(QLatin1String("at")).toDouble();
    });
    for (const QJsonObject &e : due)
        for (auto it = e.begin(); it != e.end(); ++it) {
            if (it.key() == QLatin1String("at")) continue;
            if (it.value().isNull()) state.remove(it.key());
            else state.insert(it.key(), it.value());
        }
    return state;
}

// The current profile's section name at the profile clock's now.
inline QJsonObject sectionNow(const QString &name, const QString &timelineKey = QStringLiteral("timeline"))
{
    return stateAt(MachineProfile::current().section(name).toObject(), timelineKey, SimClock::elapsedSeconds());
}

}   // namespace SimTimeline
// A profile timeline: {"initial": v, "values": [{"at": s, "value": v} or
// {"at": s, "fail": true} or {"at": s, "error": code}]}, entries in time order.
// The entry in force at a time is the last one at or before it.
#include <QJsonArray>
#include <QJsonObject>
#include <QtGlobal>

struct SimTimelineEntry {
    double value = 0;
    bool failed = false;
    qint32 error = 0;   // the entry's "error", or 0
    double at = -1;   // when it took effect; -1: the initial value
};

inline SimTimelineEntry simTimelineAt(const QJsonObject &timeline, double since)
{
    SimTimelineEntry r;
    r.value = timeline.value(QLatin1String("initial")).toDouble(0);
    for (const QJsonValue &v : timeline.value(QLatin1String("values")).toArray()) {
        const QJsonObject e = v.toObject();
        const double at = e.value(QLatin1String("at")).toDouble();
        if (at > since + 1e-9) break;
        r.at = at;
        r.error = qint32(qint64(e.value(QLatin1String("error")).toDouble(0)));
        r.failed = e.value(QLatin1String("fail")).toBool(false) || r.error != 0;
        if (!r.failed) r.value = e.value(QLatin1String("value")).toDouble();
    }
    return r;
}
