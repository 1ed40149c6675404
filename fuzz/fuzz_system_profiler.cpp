// system_profiler reports: the graphics name from SPDisplaysDataType, and the
// trace line the application writes of it.
#include "core/base/Redaction.h"
#include "core/base/ZevLogSender.h"
#include "fuzz/FuzzSupport.h"
#include "hardware/getInfo.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    Fuzz::ensureApp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray report = Fuzz::bytes(data, size);
    const std::optional<QString> name = getInfo::gpuNameFromReport(report);
    if (!name) return 0;
    if (!name->endsWith(QLatin1String(" Cores"))) Fuzz::fail("a graphics name without its cores", name->toUtf8());
    // The name goes to the trace log as it came: the queued line stays bounded.
    ZevLogSender &log = ZevLogSender::sharedInstance();
    log.addLog(*name, QDateTime::currentDateTimeUtc(), LogLevelInfo);
    const QStringList lines = log.queuedLines();
    if (lines.isEmpty() || lines.last().size() > Redaction::MaxTraceLineChars)
        Fuzz::fail("an unbounded trace line", name->left(200).toUtf8());
    return 0;
}
