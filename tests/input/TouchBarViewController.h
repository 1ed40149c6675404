#pragma once
// Stand-in page of the item "TouchBar": judged by the operator until its
// measurement is built.
#include "tests/common/SimpleItemViewController.h"

class TouchBarViewController : public SimpleItemViewController {
public:
    static ItemSpec itemSpec();
    explicit TouchBarViewController(QWidget *parent = nullptr) : SimpleItemViewController(itemSpec(), parent) {}
};
