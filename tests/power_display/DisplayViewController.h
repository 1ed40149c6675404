#pragma once
// Stand-in page of the item "Display": judged by the operator until its
// measurement is built.
#include "tests/common/SimpleItemViewController.h"

class DisplayViewController : public SimpleItemViewController {
public:
    static ItemSpec itemSpec();
    explicit DisplayViewController(QWidget *parent = nullptr) : SimpleItemViewController(itemSpec(), parent) {}
};
