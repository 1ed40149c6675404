#pragma once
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
