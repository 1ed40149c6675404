// The model tables with outside keys: a serial number, a model identifier and
// the vendor's product-name reply.
#include "fuzz/FuzzSupport.h"
#include "hardware/ModelDict.h"
#include "hardware/getInfo.h"
#include "CorvanePaths.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    Fuzz::ensureApp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Static, so the tables are loaded once and shared by every input.
    static const ModelDict dict(QStringLiteral(CORVANE_SOURCE_RESOURCE_DIR "/tables"));
    const QList<QByteArray> p = Fuzz::parts(Fuzz::bytes(data, size), 3);
    const QString serial = QString::fromUtf8(p[0]);
    const QString model = QString::fromUtf8(p[1]);
    decodeSerialNumber(serial, dict);
    const ProductionFacts facts = decodeSerialNumber(serial, dict);
    // The production year decoded from the serial feeds the model-name lookup, so both keys affect
    // one call.
    dict.checkForModelName(model, facts.ProduceYear, QString(), QString());
    // right(3) and left(3) return the whole string when the serial is shorter than three
    // characters, so short keys reach these lookups too.
    dict.checkForProduceWeek(serial.right(3));
    dict.checkForProduceLocation(serial.left(3));
    trimAllSpaces(model);
    leadingIntegerValue(model);
    getInfo::modelNameFromID(model);
    getInfo::lookupSuffix(serial);
    bool unknown = false;
    // Only crashes are checked here; the unknown flag and the returned name are not looked at.
    getInfo::modelNameFromReply(QString::fromUtf8(p[2]), &unknown);
    return 0;
}
