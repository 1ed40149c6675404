#pragma once
// Stand-in page of the item "DiskSMART": judged by the operator until its
// measurement is built.
#include "tests/common/SimpleItemViewController.h"

class DiskSmartViewController : public SimpleItemViewController {
public:
    static ItemSpec itemSpec();
    explicit DiskSmartViewController(QWidget *parent = nullptr) : SimpleItemViewController(itemSpec(), parent) {}
};
