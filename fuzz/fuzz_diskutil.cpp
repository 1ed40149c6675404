// diskutil output: the capacity in bytes, and the nominal capacity from a
// model name and the size line.
#include "fuzz/FuzzSupport.h"
#include "hardware/getDiskInfo.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    Fuzz::ensureApp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(Fuzz::bytes(data, size));
    getDiskInfo::diskUtilityCapacity(text);
    const QString first = text.section(QLatin1Char('\n'), 0, 0);
    const QString rest = text.section(QLatin1Char('\n'), 1);
    if (const auto gb = getDiskInfo::nominalCapacity(first, rest); gb && *gb < 0)
        Fuzz::fail("a negative capacity", text.toUtf8());
    getDiskInfo::nominalCapacity(first, std::nullopt);
    return 0;
}
