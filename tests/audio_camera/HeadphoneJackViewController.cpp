#include "tests/audio_camera/HeadphoneJackViewController.h"
#include "tests/common/ItemPageRegistry.h"

ITEM_PAGE(HeadphoneJackViewController, 250)

ItemSpec HeadphoneJackViewController::itemSpec()
{
    return {.keys = {QStringLiteral("HeadphoneJack")},
            .logName = QStringLiteral("Headphone Jack"),
            .titleKey = QStringLiteral("HeadphoneJack")};
}
