#pragma once
// Stand-in page of the item "KeyboardLed": judged by the operator until its
// measurement is built.
#include "tests/common/SimpleItemViewController.h"

class KeyboardLedViewController : public SimpleItemViewController {
public:
    static ItemSpec itemSpec();
    explicit KeyboardLedViewController(QWidget *parent = nullptr) : SimpleItemViewController(itemSpec(), parent) {}
};
