#include "tests/power_display/BatteryViewController.h"
#include "tests/common/ItemPageRegistry.h"

ITEM_PAGE(BatteryViewController, 120)

ItemSpec BatteryViewController::itemSpec()
{
    return {.keys = {QStringLiteral("BatteryHealth")}, .logName = QStringLiteral("Battery Health"), .titleKey = QStringLiteral("BatteryHealth")};
}
