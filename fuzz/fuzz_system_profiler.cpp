// system_profiler reports: the graphics name from SPDisplaysDataType.
#include "fuzz/FuzzSupport.h"
#include "hardware/getInfo.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    Fuzz::ensureApp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    getInfo::gpuNameFromReport(Fuzz::bytes(data, size));
    return 0;
}
