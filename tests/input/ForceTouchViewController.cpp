#include "tests/input/ForceTouchViewController.h"
#include "tests/common/ItemPageRegistry.h"

ITEM_PAGE(ForceTouchViewController, 170)

ItemSpec ForceTouchViewController::itemSpec()
{
    return {.keys = {QStringLiteral("ForceTouch")}, .logName = QStringLiteral("ForceTouch"), .titleKey = QStringLiteral("ForceTouch")};
}
