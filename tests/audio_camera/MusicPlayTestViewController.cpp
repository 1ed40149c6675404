#include "tests/audio_camera/MusicPlayTestViewController.h"
#include "tests/common/ItemPageRegistry.h"

ITEM_PAGE(MusicPlayTestViewController, 270)

ItemSpec MusicPlayTestViewController::itemSpec()
{
    return {.keys = {QStringLiteral("MusicPlay")},
            .logName = QStringLiteral("Music Play"),
            .titleKey = QStringLiteral("MusicPlay")};
}
