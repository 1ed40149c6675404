#pragma once
// Stand-in page of the item "LeftClick": judged by the operator until its
// measurement is built.
#include "tests/common/SimpleItemViewController.h"

class LeftClickViewController : public SimpleItemViewController {
public:
    static ItemSpec itemSpec();
    explicit LeftClickViewController(QWidget *parent = nullptr) : SimpleItemViewController(itemSpec(), parent) {}
};
