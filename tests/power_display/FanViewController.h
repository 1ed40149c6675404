#pragma once
// Stand-in page of the item "Fan": judged by the operator until its
// measurement is built.
#include "tests/common/SimpleItemViewController.h"

class FanViewController : public SimpleItemViewController {
public:
    static ItemSpec itemSpec();
    explicit FanViewController(QWidget *parent = nullptr) : SimpleItemViewController(itemSpec(), parent) {}
};
