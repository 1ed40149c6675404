#pragma once
// Stand-in page of the item "LightSensor": judged by the operator until its
// measurement is built.
#include "tests/common/SimpleItemViewController.h"

class LightSensorViewController : public SimpleItemViewController {
public:
    static ItemSpec itemSpec();
    explicit LightSensorViewController(QWidget *parent = nullptr) : SimpleItemViewController(itemSpec(), parent) {}
};
