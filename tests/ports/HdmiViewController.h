#pragma once
// Stand-in page of the item "HDMI": judged by the operator until its
// measurement is built.
#include "tests/common/SimpleItemViewController.h"

class HdmiViewController : public SimpleItemViewController {
public:
    static ItemSpec itemSpec();
    explicit HdmiViewController(QWidget *parent = nullptr) : SimpleItemViewController(itemSpec(), parent) {}
};
