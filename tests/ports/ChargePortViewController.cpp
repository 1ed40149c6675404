#include "tests/ports/ChargePortViewController.h"
#include "tests/common/ItemPageRegistry.h"

ITEM_PAGE(ChargePortViewController, 260)

ItemSpec ChargePortViewController::itemSpec()
{
    return {.keys = {QStringLiteral("ChargePort")},
            .logName = QStringLiteral("Charge Port"),
            .titleKey = QStringLiteral("Charge Port")};
}
