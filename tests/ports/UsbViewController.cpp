#include "tests/ports/UsbViewController.h"
#include "tests/common/ItemPageRegistry.h"

ITEM_PAGE(UsbViewController, 60)

ItemSpec UsbViewController::itemSpec()
{
    return {.keys = {QStringLiteral("USB")}, .logName = QStringLiteral("USB"), .titleKey = QStringLiteral("USB")};
}
