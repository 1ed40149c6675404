#include "tests/power_display/TemperatureViewController.h"
#include "tests/common/ItemPageRegistry.h"

ITEM_PAGE(TemperatureViewController, 140)

ItemSpec TemperatureViewController::itemSpec()
{
    return {.keys = {QStringLiteral("Temperature")}, .logName = QStringLiteral("Temperature"), .titleKey = QStringLiteral("Temperature")};
}
