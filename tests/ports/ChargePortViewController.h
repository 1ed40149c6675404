#pragma once
// Stand-in page of the item "ChargePort": judged by the operator until its
// measurement is built.
#include "tests/common/SimpleItemViewController.h"

class ChargePortViewController : public SimpleItemViewController {
public:
    static ItemSpec itemSpec();
    explicit ChargePortViewController(QWidget *parent = nullptr) : SimpleItemViewController(itemSpec(), parent) {}
};
