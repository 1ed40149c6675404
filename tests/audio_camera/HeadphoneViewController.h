#pragma once
// Stand-in page of the item "Headphone": judged by the operator until its
// measurement is built.
#include "tests/common/SimpleItemViewController.h"

class HeadphoneViewController : public SimpleItemViewController {
public:
    static ItemSpec itemSpec();
    explicit HeadphoneViewController(QWidget *parent = nullptr) : SimpleItemViewController(itemSpec(), parent) {}
};
