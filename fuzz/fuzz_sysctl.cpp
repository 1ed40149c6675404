// sysctl output: every value parses, and every value reads as a number or not.
#include "fuzz/FuzzSupport.h"
#include "platform/sim/OutputParsers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto values = OutputParsers::parseSysctl(Fuzz::bytes(data, size));
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (!it.key().contains(QLatin1Char('.'))) Fuzz::fail("a name without a dot", it.key().toUtf8());
        OutputParsers::sysctlNumber(it.value());
    }
    OutputParsers::sysctlNumber(QString::fromUtf8(Fuzz::bytes(data, size)));
    return 0;
}
