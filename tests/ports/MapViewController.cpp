#include "tests/ports/MapViewController.h"
#include "tests/common/ItemPageRegistry.h"

ITEM_PAGE(MapViewController, 290)

ItemSpec MapViewController::itemSpec()
{
    return {.keys = {QStringLiteral("LocationTest")},
            .logName = QStringLiteral("Location"),
            .titleKey = QStringLiteral("LocationTest")};
}
