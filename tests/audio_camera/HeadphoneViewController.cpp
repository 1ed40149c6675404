#include "tests/audio_camera/HeadphoneViewController.h"
#include "tests/common/ItemPageRegistry.h"

ITEM_PAGE(HeadphoneViewController, 50)

ItemSpec HeadphoneViewController::itemSpec()
{
    return {.keys = {QStringLiteral("Headphone")},
            .logName = QStringLiteral("Headphone"),
            .titleKey = QStringLiteral("Headphone")};
}
