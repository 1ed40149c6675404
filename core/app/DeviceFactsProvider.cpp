/*
 * Registers, at most once, a callback through which DeviceFactsAccess reads the serial number,
 * model identifier and processor name from AppDelegate's device facts object.
 */
#include "core/app/DeviceFactsProvider.h"
#include "core/base/AppDelegate.h"
#include "core/base/DeviceFactsAccess.h"
#include "hardware/getInfo.h"

void installDeviceFactsProvider()
{
    // A second call keeps whatever provider is already installed.
    if (DeviceFactsAccess::hasProvider()) return;
    DeviceFactsAccess::setProvider([] {
        // With no device facts object yet, the Facts go back as default-constructed.
        DeviceFactsAccess::Facts facts;
        // Read the object of the moment: the launch may replace it.
        if (const auto info = AppDelegate::shared().deviceInfo) {
            facts.serialNumber = info->sysSerialNumber();
            facts.modelID = info->sysModelID();
            facts.processorName = info->sysProcessorName();
        }
        return facts;
    });
}
