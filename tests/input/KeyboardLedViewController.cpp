#include "tests/input/KeyboardLedViewController.h"
#include "tests/common/ItemPageRegistry.h"

ITEM_PAGE(KeyboardLedViewController, 200)

ItemSpec KeyboardLedViewController::itemSpec()
{
    return {.keys = {QStringLiteral("KeyboardLed")}, .logName = QStringLiteral("KeyboardLed"), .titleKey = QStringLiteral("KeyboardLed")};
}
