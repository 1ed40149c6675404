#include "tests/audio_camera/SiriViewController.h"
#include "tests/common/ItemPageRegistry.h"

ITEM_PAGE(SiriViewController, 300)

ItemSpec SiriViewController::itemSpec()
{
    return {.keys = {QStringLiteral("SiriTest")},
            .logName = QStringLiteral("Siri"),
            .titleKey = QStringLiteral("SiriTest")};
}
