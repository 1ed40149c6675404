#include "tests/power_display/FanViewController.h"
#include "tests/common/ItemPageRegistry.h"

ITEM_PAGE(FanViewController, 130)

ItemSpec FanViewController::itemSpec()
{
    return {.keys = {QStringLiteral("Fan")}, .logName = QStringLiteral("Fan"), .titleKey = QStringLiteral("Fan")};
}
