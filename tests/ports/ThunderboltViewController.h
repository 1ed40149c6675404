#pragma once
// Stand-in page of the item "Thunderbolt": judged by the operator until its
// measurement is built.
#include "tests/common/SimpleItemViewController.h"

class ThunderboltViewController : public SimpleItemViewController {
public:
    static ItemSpec itemSpec();
    explicit ThunderboltViewController(QWidget *parent = nullptr) : SimpleItemViewController(itemSpec(), parent) {}
};
