/*
 * One provider is kept in a function-local static; current() calls it on every request, or returns
 * empty Facts when none is installed.
 */
#include "core/base/DeviceFactsAccess.h"

namespace {
DeviceFactsAccess::Provider &provider()
{
    static DeviceFactsAccess::Provider p;
    return p;
}
}   // namespace

void DeviceFactsAccess::setProvider(Provider p) { provider() = std::move(p); }
bool DeviceFactsAccess::hasProvider() { return bool(provider()); }

DeviceFactsAccess::Facts DeviceFactsAccess::current() { return provider() ? provider()() : Facts{}; }
