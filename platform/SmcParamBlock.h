#pragma once
// The 80-byte request/reply block of the SMC user client ("AppleSMC"),
// identical in both directions; integers in the machine's native byte order.
#include <QtGlobal>
#include <cstddef>
#include <cstring>

struct SMCParamBlock {
    quint32 key = 0;   // four-character code, first character most significant
    quint8 version[6] = {};
    quint8 pad0[2] = {};
    quint8 pLimitData[16] = {};
    quint32 dataSize = 0;   // key info reply / read request
    quint32 dataType = 0;   // key info reply, four-character code
    quint8 dataAttributes = 0;
    quint8 pad1[3] = {};
    quint8 result = 0;   // 0 success, 0x84 no such key, else other errors
    quint8 status = 0;
    quint8 command = 0;   // SmcCmd*
    quint8 pad2 = 0;
    quint32 index = 0;   // read-by-index request
    quint8 bytes[32] = {};

    void clear() { std::memset(static_cast<void *>(this), 0, sizeof(*this)); }
};

static_assert(sizeof(SMCParamBlock) == 80, "SMC block must be 80 bytes");
static_assert(offsetof(SMCParamBlock, dataSize) == 28);
static_assert(offsetof(SMCParamBlock, dataType) == 32);
static_assert(offsetof(SMCParamBlock, result) == 40);
static_assert(offsetof(SMCParamBlock, command) == 42);
static_assert(offsetof(SMCParamBlock, index) == 44);
static_assert(offsetof(SMCParamBlock, bytes) == 48);

enum : quint8 {
    SmcCmdReadBytes = 5,
    SmcCmdReadIndex = 8,
    SmcCmdReadKeyInfo = 9,
};

enum : quint8 {
    SmcResultSuccess = 0,
    SmcResultKeyNotFound = 0x84,
    SmcResultNotReadable = 0x85,
    SmcResultBadCommand = 0x82,
};

// Kernel-style return codes used on the SMC paths.
using SmcReturn = quint32;
enum : SmcReturn {
    SmcReturnSuccess = 0,
    SmcReturnError = 0xE00002BC,
    SmcReturnBadArgument = 0xE00002C2,   // also: call on a closed connection
    SmcReturnIOError = 0xE00002C9,   // any non-zero SMC result but "no such key"
    SmcReturnNoDevice = 0xE00002C0,
    SmcReturnNotFound = 0xE00002F0,   // no SMC service, or no such key
    SmcReturnNotPermitted = 0xE00002DE,   // key 0 asked for
    SmcReturnInvalidConnection = 0x10000003,   // call on a closed or unknown connection
};

// Selectors of the user client.
enum : quint32 {
    SmcSelectorOpen = 0,
    SmcSelectorClose = 1,
    SmcSelectorHandleYPCEvent = 2,
};

constexpr quint32 smcFourCC(const char *s)
{
    return (quint32(quint8(s[0])) << 24) | (quint32(quint8(s[1])) << 16) | (quint32(quint8(s[2])) << 8)
           | quint32(quint8(s[3]));
}
