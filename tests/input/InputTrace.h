#pragma once
// Trace lines of the input pages beyond the life cycle's own, at their level.
#include "core/base/ZevLogSender.h"

inline void inputTrace(const QString &line, unsigned level = LogLevelInfo)
{
    ZevLogSender::sharedInstance().addLog(line, level);
}
