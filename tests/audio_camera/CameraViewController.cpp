#include "tests/audio_camera/CameraViewController.h"
#include "tests/common/ItemPageRegistry.h"

ITEM_PAGE(CameraViewController, 30)

ItemSpec CameraViewController::itemSpec()
{
    return {
        .keys = {QStringLiteral("Camera")}, .logName = QStringLiteral("Camera"), .titleKey = QStringLiteral("Camera")};
}
