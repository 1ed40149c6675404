#include "tests/ports/ThunderboltViewController.h"
#include "tests/common/ItemPageRegistry.h"

ITEM_PAGE(ThunderboltViewController, 70)

ItemSpec ThunderboltViewController::itemSpec()
{
    return {.keys = {QStringLiteral("Thunderbolt")},
            .logName = QStringLiteral("Thunderbolt"),
            .titleKey = QStringLiteral("Thunderbolt")};
}
