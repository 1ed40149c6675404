#include "tests/power_display/SystemInfoViewController.h"
#include "tests/common/ItemPageRegistry.h"

ITEM_PAGE(SystemInfoViewController, 210)

ItemSpec SystemInfoViewController::itemSpec()
{
    return {.keys = {QStringLiteral("SystemInfo")},
            .logName = QStringLiteral("System Info"),
            .titleKey = QStringLiteral("SystemInfo")};
}
