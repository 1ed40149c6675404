#pragma once
// The SMC's kernel user client ("AppleSMC"): open a connection, then exchange
// the 80-byte parameter block (key info, read bytes, key at index).
// Thread-safe.
#include "platform/SmcParamBlock.h"
#include <QList>
#include <cstddef>

class SmcUserClient {
public:
    virtual ~SmcUserClient() = default;
    // First "AppleSMC" service, 0 when the machine has none.
    virtual quint32 getMatchingService() = 0;
    // All "AppleSMC" services; *rc receives the listing's code.
    virtual QList<quint32> getMatchingServices(SmcReturn *rc) = 0;
    virtual SmcReturn serviceOpen(quint32 service, quint32 type, quint32 *connect) = 0;
    virtual SmcReturn serviceClose(quint32 connect) = 0;
    // Scalar call without arguments (selectors 0 and 1).
    virtual SmcReturn callMethod(quint32 connect, quint32 selector) = 0;
    // Structured call: selector 2 with one SMCParamBlock each way.
    virtual SmcReturn callStructMethod(quint32 connect, quint32 selector, const void *input, size_t inputSize,
                                       void *output, size_t *outputSize) = 0;
};
