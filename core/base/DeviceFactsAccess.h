#pragma once
// The few device facts that the core's list and tab view need (serial number,
// model identifier, processor name). core/base cannot see the device-facts
// class, so whoever can (the main window, the start-up) installs a provider.
// Without one every fact reads as the empty text.
#include <QString>
#include <functional>

namespace DeviceFactsAccess {
struct Facts {
    QString serialNumber;
    QString modelID;
    QString processorName;
};
using Provider = std::function<Facts()>;

void setProvider(Provider provider);
bool hasProvider();
Facts current();
inline QString serialNumber() { return current().serialNumber; }
inline QString modelID() { return current().modelID; }
inline QString processorName() { return current().processorName; }
}
