// smartctl reports, text or JSON.
#include "fuzz/FuzzSupport.h"
#include "platform/sim/OutputParsers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    OutputParsers::parseSmartctl(Fuzz::bytes(data, size));
    return 0;
}
