#pragma once
// Stand-in page of the item "TouchID": judged by the operator until its
// measurement is built.
#include "tests/common/SimpleItemViewController.h"

class TouchIdViewController : public SimpleItemViewController {
public:
    static ItemSpec itemSpec();
    explicit TouchIdViewController(QWidget *parent = nullptr) : SimpleItemViewController(itemSpec(), parent) {}
};
