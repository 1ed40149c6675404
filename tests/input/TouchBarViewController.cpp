#include "tests/input/TouchBarViewController.h"
#include "tests/common/ItemPageRegistry.h"

ITEM_PAGE(TouchBarViewController, 320)

ItemSpec TouchBarViewController::itemSpec()
{
    return {.keys = {QStringLiteral("TouchBar")}, .logName = QStringLiteral("TouchBar"), .titleKey = QStringLiteral("TouchBar")};
}
