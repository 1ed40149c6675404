#include "tests/ports/BluetoothViewController.h"
#include "tests/common/ItemPageRegistry.h"

ITEM_PAGE(BluetoothViewController, 100)

ItemSpec BluetoothViewController::itemSpec()
{
    return {.keys = {QStringLiteral("Bluetooth")},
            .logName = QStringLiteral("Bluetooth"),
            .titleKey = QStringLiteral("Bluetooth")};
}
