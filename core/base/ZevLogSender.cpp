#include "core/base/ZevLogSender.h"

ZevLogSender &ZevLogSender::sharedInstance()
{
    static ZevLogSender *instance = new ZevLogSender();
    return *instance;
}

void ZevLogSender::addLog(const QString &text, const QDateTime &date, unsigned level)
{
    QMutexLocker locker(&m_lock);
    logs.append(text);
    logDates.append(date);
    logLevels.append(level);
}

QStringList ZevLogSender::queuedLines() const
{
    QMutexLocker locker(&m_lock);
    return logs;
}
