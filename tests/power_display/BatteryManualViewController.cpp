#include "tests/power_display/BatteryManualViewController.h"
#include "tests/common/ItemPageRegistry.h"

ITEM_PAGE(BatteryManualViewController, 310)

ItemSpec BatteryManualViewController::itemSpec()
{
    return {.keys = {QStringLiteral("BatteryManual")}, .logName = QStringLiteral("Battery Manual"), .titleKey = QStringLiteral("BatteryManual")};
}
