#pragma once
// Stand-in page of the item "USB": judged by the operator until its
// measurement is built.
#include "tests/common/SimpleItemViewController.h"

class UsbViewController : public SimpleItemViewController {
public:
    static ItemSpec itemSpec();
    explicit UsbViewController(QWidget *parent = nullptr) : SimpleItemViewController(itemSpec(), parent) {}
};
