#include "tests/input/RightClickViewController.h"
#include "tests/common/ItemPageRegistry.h"

ITEM_PAGE(RightClickViewController, 240)

ItemSpec RightClickViewController::itemSpec()
{
    return {.keys = {QStringLiteral("RightClick")}, .logName = QStringLiteral("RightClick"), .titleKey = QStringLiteral("RightClick")};
}
