// SMC value decoding: any type and any bytes (up to the 32-byte value field).
#include "fuzz/FuzzSupport.h"
#include "hardware/SMCInterface.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 5) return 0;
    // The first byte picks a known type (or takes the next four as the type).
    static const char *const types[] = {"sp78", "fpe2", "ui8 ", "ui16", "ui32", "ui64", "si8 ", "si16", "si32",
                                        "flt ", "fp88", "sp87", "spa5", "fp1f", "flag", "ch8*", "{fds", "hex_"};
    const size_t known = sizeof types / sizeof types[0];
    quint32 type = 0;
    size_t at = 1;
    if (data[0] < known) {
        for (int i = 0; i < 4; ++i) type = (type << 8) | quint8(types[data[0]][i]);
    } else {
        for (int i = 0; i < 4; ++i) type = (type << 8) | data[1 + i];
        at = 5;
    }
    quint8 value[32] = {};
    const int length = int(qMin<size_t>(32, size - at));
    memcpy(value, data + at, size_t(length));
    SMCInterface::decodeValue(type, value, length);
    SMCInterface::uintValueFromSMC(value, length);
    SMCInterface::floatNumberFromFPE2(value, length);
    char text[5];
    SMCFourCharString(text, type);
    if (text[4] != 0) Fuzz::fail("a key text without its end");
    return 0;
}
