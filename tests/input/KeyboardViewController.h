#pragma once
// Stand-in page of the item "Keyboard": judged by the operator until its
// measurement is built.
#include "tests/common/SimpleItemViewController.h"

class KeyboardViewController : public SimpleItemViewController {
public:
    static ItemSpec itemSpec();
    explicit KeyboardViewController(QWidget *parent = nullptr) : SimpleItemViewController(itemSpec(), parent) {}
};
