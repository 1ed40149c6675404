#pragma once
// Reading the SMC through its user client ("AppleSMC"), on two independent
// paths that keep their own decodings:
//  - SMCInterface: every request opens and closes a connection of its own;
//    values decoded into numbers (QVariant) or raw bytes. Safe on any thread.
//    Besides the classic integer and fixed-point types it decodes "flt " and
//    "ioft", which newer SMCs use for most sensors.
//  - Plain functions over one process-wide connection: temperatures, fan speeds
//    and the fan summary in AppDelegate::FanDict. Called on the main thread;
//    the public readers take turns on the shared connection.
#include "platform/SmcParamBlock.h"
#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <memory>

class SMCInterface {
public:
    // Nil when the SMC cannot be opened.
    static std::unique_ptr<SMCInterface> create();
    ~SMCInterface();
    SMCInterface(const SMCInterface &) = delete;
    SMCInterface &operator=(const SMCInterface &) = delete;

    // The result of opening (0 for an object that exists).
    SmcReturn openConnection() const { return m_openResult; }
    void closeConnection();

    // Decoded value of a key, or an invalid QVariant. *error (when given) is
    // cleared first and receives the failing code.
    QVariant readValue(quint32 key, SmcReturn *error = nullptr) const;
    // "#KEY" as an integer, 0 when it does not read as a number.
    int keyCount() const;
    // The key at an index, 0 when the request fails.
    quint32 keyAtIndex(int index) const;

    static quint32 uintValueFromSMC(const quint8 *bytes, int length);
    static float floatNumberFromFPE2(const quint8 *bytes, int length);
    // Decoding of one value by its type, as readValue does it.
    static QVariant decodeValue(quint32 type, const quint8 *bytes, int length);
    // One request on a fresh connection.
    static SmcReturn SMCInterfaceCall(const SMCParamBlock &input, SMCParamBlock &output);

private:
    SMCInterface() = default;
    SmcReturn open();
    quint32 conn_ = 0;
    SmcReturn m_openResult = 0;
};

// Result record of the plain key read.
struct SMCKeyValue {
    char key[5] = {};
    quint32 dataSize = 0;
    char dataType[5] = {};
    quint8 bytes[32] = {};
};

// Plain functions over the process-wide connection.
int SMCOpenSharedConnection();   // 0 success, 1 failure
void SMCCloseSharedConnection();
SmcReturn SMCStructCall(quint32 selector, const SMCParamBlock &input, SMCParamBlock &output);
SmcReturn SMCReadKeyValue(const QString &key, SMCKeyValue *value);
double SMCReadTemperature(const QString &key);
float SMCGetFanRPM(const QString &key);
void SMCStoreFanInfo(int fan);
void SMCUpdateFanInfo();
QVariantMap SMCReadAllTemperatures();
double SMCReadTemperatureOfKey(const QString &key);
void SMCFourCharString(char *out, quint32 code);   // out holds at least 5 bytes

// Whether FanCount came from a failed read and may still be corrected.
bool SMCFanCountIsProvisional();
// Back to the state of a fresh process: fan count not yet announced (tests).
void SMCResetFanCountForTesting();
