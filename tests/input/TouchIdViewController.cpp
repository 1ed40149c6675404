#include "tests/input/TouchIdViewController.h"
#include "tests/common/ItemPageRegistry.h"

ITEM_PAGE(TouchIdViewController, 190)

ItemSpec TouchIdViewController::itemSpec()
{
    return {.keys = {QStringLiteral("TouchID")}, .logName = QStringLiteral("TouchID"), .titleKey = QStringLiteral("TouchID")};
}
