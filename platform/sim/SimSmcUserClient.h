#pragma once
// The SMC's kernel user client, emulated. The service "AppleSMC" exists when
// the machine profile has an smc.json; it answers the 80-byte parameter block
// (key info, read bytes, key at index) from the profile's key table, with
// temperatures and fan speeds following the CPU-load level and the timeline.
//
// smc.json (tools/smc_dump_to_json.py builds it from a key dump):
//   {"keys":   [[key, type, size, hex], [key, type, size, null, "85"], ...],  // index order
//    "hidden": [...same, readable by name only...],
//    "thermal": {"temperatureRise": 30, "fanLoadFraction": 0.8, "riseSeconds": 20, "fallSeconds": 40},
//    "timeline": [{"at": seconds, "key": "F0Ac", "hex": "..."}]}
// A null hex marks a key whose bytes cannot be read (the SMC answers the given
// result). Under load, "T" keys of type sp78/flt between 5 and 105 degrees rise
// by temperatureRise x level; F?Ac/F?Tg move towards fanLoadFraction x F?Mx.
#include "platform/SmcUserClient.h"
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

class SimSmcUserClient : public SmcUserClient {
public:
    SimSmcUserClient();
    ~SimSmcUserClient() override;

    quint32 getMatchingService() override;
    QList<quint32> getMatchingServices(SmcReturn *rc) override;
    SmcReturn serviceOpen(quint32 service, quint32 type, quint32 *connect) override;
    SmcReturn serviceClose(quint32 connect) override;
    SmcReturn callMethod(quint32 connect, quint32 selector) override;
    SmcReturn callStructMethod(quint32 connect, quint32 selector, const void *input, size_t inputSize, void *output,
                               size_t *outputSize) override;

    // Test controls. The overrides are dropped when the machine profile
    // changes or on clearOverrides().

    // Number of connections now open (tests check that readers close theirs).
    int openConnectionCount();
    // Requests served so far (tests count the cost of a read).
    int requestCount();
    // Puts a key (new or replacing) with a type and its raw bytes; readable by
    // index unless hidden.
    void setKey(const QString &key, const QString &type, const QByteArray &bytes, bool hidden = false);
    void removeKey(const QString &key);
    // Makes reads of the key's bytes answer with this SMC result (0 = readable).
    void setReadResult(const QString &key, quint8 result);
    // Makes the read of the key at this index fail (result 0x84, key 0).
    void setIndexFailure(int index, bool fail);
    // Makes open fail with this code (0 = normal).
    void setOpenFailure(SmcReturn code);
    void clearOverrides();
    // Present keys in index order (not hidden ones).
    QStringList keys();

    struct State;

private:
    std::unique_ptr<State> m_state;
};
