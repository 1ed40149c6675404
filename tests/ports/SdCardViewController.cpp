#include "tests/ports/SdCardViewController.h"
#include "tests/common/ItemPageRegistry.h"

ITEM_PAGE(SdCardViewController, 90)

ItemSpec SdCardViewController::itemSpec()
{
    return {
        .keys = {QStringLiteral("SDcard")}, .logName = QStringLiteral("SD Card"), .titleKey = QStringLiteral("SDcard")};
}
