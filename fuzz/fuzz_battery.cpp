// Battery facts from the power source's properties, as the registry would
// give them (JSON with {"$data": hex} for bytes).
#include "fuzz/FuzzSupport.h"
#include "hardware/PFSystemKitBatteryReport.h"
#include "platform/sim/OutputParsers.h"
#include <QJsonDocument>
#include <QJsonObject>

// Runs once before any input: sets up the application object and the simulated machine that the
// power source below belongs to.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    Fuzz::ensureApp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QJsonDocument doc = QJsonDocument::fromJson(Fuzz::bytes(data, size));
    // Malformed bytes, arrays and scalars return here; only a JSON object goes on to the registry
    // conversion.
    if (!doc.isObject()) return 0;
    const QVariantMap properties = OutputParsers::registryValueFromJson(doc.object()).toMap();
    // The parsed properties replace the simulated power source's, so the report built next reads
    // the fuzzer's values.
    Sim::powerSource().setPropertiesForTesting(properties);
    // Each accessor runs with its result discarded, so the harness only catches crashes and
    // aborts.
    if (auto report = PFSystemKitBatteryReport::initWithMasterPort(0)) {
        report->batteryDetailsWithError();
        report->serial();
        report->model();
        report->manufacturer();
        report->manufactureDate();
        report->age();
        report->designedCycleCount();
        report->isPresent();
        report->isFull();
        report->isCharging();
        report->isACConnected();
        report->amperage();
        report->currentCapacity();
        report->maxCapacity();
        report->designedCapacity();
        report->voltage();
        report->cycleCount();
        report->health();
        report->hasHealth();
        report->temperature();
        report->power();
    }
    // Converts the same map back to JSON, so the reverse path sees the fuzzer's values too.
    OutputParsers::registryValueToJson(properties);
    // Drops the overrides so that one input's properties do not carry into the next run.
    Sim::powerSource().clearOverrides();
    return 0;
}
