#pragma once
// Stand-in page of the item "BatteryHealth": judged by the operator until its
// measurement is built.
#include "tests/common/SimpleItemViewController.h"

class BatteryViewController : public SimpleItemViewController {
public:
    static ItemSpec itemSpec();
    explicit BatteryViewController(QWidget *parent = nullptr) : SimpleItemViewController(itemSpec(), parent) {}
};
