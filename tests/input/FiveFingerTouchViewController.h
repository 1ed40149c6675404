#pragma once
// Stand-in page of the item "FiveFingerTouch": judged by the operator until its
// measurement is built.
#include "tests/common/SimpleItemViewController.h"

class FiveFingerTouchViewController : public SimpleItemViewController {
public:
    static ItemSpec itemSpec();
    explicit FiveFingerTouchViewController(QWidget *parent = nullptr) : SimpleItemViewController(itemSpec(), parent) {}
};
