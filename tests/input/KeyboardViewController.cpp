#include "tests/input/KeyboardViewController.h"
#include "tests/common/ItemPageRegistry.h"

ITEM_PAGE(KeyboardViewController, 10)

ItemSpec KeyboardViewController::itemSpec()
{
    return {.keys = {QStringLiteral("Keyboard")}, .logName = QStringLiteral("Keyboard"), .titleKey = QStringLiteral("Keyboard")};
}
