#pragma once
// Stand-in page of the item "ForceTouch": judged by the operator until its
// measurement is built.
#include "tests/common/SimpleItemViewController.h"

class ForceTouchViewController : public SimpleItemViewController {
public:
    static ItemSpec itemSpec();
    explicit ForceTouchViewController(QWidget *parent = nullptr) : SimpleItemViewController(itemSpec(), parent) {}
};
