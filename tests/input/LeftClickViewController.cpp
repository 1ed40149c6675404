#include "tests/input/LeftClickViewController.h"
#include "tests/common/ItemPageRegistry.h"

ITEM_PAGE(LeftClickViewController, 230)

ItemSpec LeftClickViewController::itemSpec()
{
    return {.keys = {QStringLiteral("LeftClick")}, .logName = QStringLiteral("LeftClick"), .titleKey = QStringLiteral("LeftClick")};
}
