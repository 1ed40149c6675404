#include "tests/power_display/DisplayViewController.h"
#include "tests/common/ItemPageRegistry.h"

ITEM_PAGE(DisplayViewController, 110)

ItemSpec DisplayViewController::itemSpec()
{
    return {.keys = {QStringLiteral("Display")},
            .logName = QStringLiteral("Display"),
            .titleKey = QStringLiteral("Display")};
}
