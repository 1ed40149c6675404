#pragma once
// Stand-in page of the item "Temperature": judged by the operator until its
// measurement is built.
#include "tests/common/SimpleItemViewController.h"

class TemperatureViewController : public SimpleItemViewController {
public:
    static ItemSpec itemSpec();
    explicit TemperatureViewController(QWidget *parent = nullptr) : SimpleItemViewController(itemSpec(), parent) {}
};
