#pragma once
// Stand-in page of the item "BatteryTest": judged by the operator until its
// measurement is built.
#include "tests/common/SimpleItemViewController.h"

class BatteryTestViewController : public SimpleItemViewController {
public:
    static ItemSpec itemSpec();
    explicit BatteryTestViewController(QWidget *parent = nullptr) : SimpleItemViewController(itemSpec(), parent) {}
};
