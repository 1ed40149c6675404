#include "tests/input/FiveFingerTouchViewController.h"
#include "tests/common/ItemPageRegistry.h"

ITEM_PAGE(FiveFingerTouchViewController, 220)

ItemSpec FiveFingerTouchViewController::itemSpec()
{
    return {.keys = {QStringLiteral("FiveFingerTouch")}, .logName = QStringLiteral("FiveFingerTouch"), .titleKey = QStringLiteral("FiveFingerTouch")};
}
