#pragma once
// Stand-in page of the item "BatteryManual": judged by the operator until its
// measurement is built.
#include "tests/common/SimpleItemViewController.h"

class BatteryManualViewController : public SimpleItemViewController {
public:
    static ItemSpec itemSpec();
    explicit BatteryManualViewController(QWidget *parent = nullptr) : SimpleItemViewController(itemSpec(), parent) {}
};
