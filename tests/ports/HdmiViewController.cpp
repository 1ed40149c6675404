#include "tests/ports/HdmiViewController.h"
#include "tests/common/ItemPageRegistry.h"

ITEM_PAGE(HdmiViewController, 80)

ItemSpec HdmiViewController::itemSpec()
{
    return {.keys = {QStringLiteral("HDMI")}, .logName = QStringLiteral("HDMI"), .titleKey = QStringLiteral("HDMI")};
}
