#pragma once
// Stand-in page of the item "Bluetooth": judged by the operator until its
// measurement is built.
#include "tests/common/SimpleItemViewController.h"

class BluetoothViewController : public SimpleItemViewController {
public:
    static ItemSpec itemSpec();
    explicit BluetoothViewController(QWidget *parent = nullptr) : SimpleItemViewController(itemSpec(), parent) {}
};
