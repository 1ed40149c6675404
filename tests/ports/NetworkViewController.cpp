#include "tests/ports/NetworkViewController.h"
#include "tests/common/ItemPageRegistry.h"

ITEM_PAGE(NetworkViewController, 160)

ItemSpec NetworkViewController::itemSpec()
{
    return {.keys = {QStringLiteral("WiFi")}, .logName = QStringLiteral("WiFi"), .titleKey = QStringLiteral("WiFi")};
}
