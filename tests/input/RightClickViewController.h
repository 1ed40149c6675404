#pragma once
// Stand-in page of the item "RightClick": judged by the operator until its
// measurement is built.
#include "tests/common/SimpleItemViewController.h"

class RightClickViewController : public SimpleItemViewController {
public:
    static ItemSpec itemSpec();
    explicit RightClickViewController(QWidget *parent = nullptr) : SimpleItemViewController(itemSpec(), parent) {}
};
