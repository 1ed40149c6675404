#include "tests/power_display/LightSensorViewController.h"
#include "tests/common/ItemPageRegistry.h"

ITEM_PAGE(LightSensorViewController, 180)

ItemSpec LightSensorViewController::itemSpec()
{
    return {.keys = {QStringLiteral("LightSensor")},
            .logName = QStringLiteral("Light Sensor"),
            .titleKey = QStringLiteral("LightSensor")};
}
