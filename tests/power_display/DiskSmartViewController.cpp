#include "tests/power_display/DiskSmartViewController.h"
#include "tests/common/ItemPageRegistry.h"

ITEM_PAGE(DiskSmartViewController, 150)

ItemSpec DiskSmartViewController::itemSpec()
{
    return {.keys = {QStringLiteral("DiskSMART")},
            .logName = QStringLiteral("DiskSMART"),
            .titleKey = QStringLiteral("DiskSMART")};
}
