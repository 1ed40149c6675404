#include "tests/power_display/BatteryTestViewController.h"
#include "tests/common/ItemPageRegistry.h"

ITEM_PAGE(BatteryTestViewController, 280)

ItemSpec BatteryTestViewController::itemSpec()
{
    return {.keys = {QStringLiteral("BatteryTest")}, .logName = QStringLiteral("Battery Test"), .titleKey = QStringLiteral("BatteryTest")};
}
