#pragma once
// Installs the device-facts provider of core/base (serial number, model
// identifier, processor name) from the shared device facts, once.
void installDeviceFactsProvider();
