#pragma once
// Stand-in page of the item "SDcard": judged by the operator until its
// measurement is built.
#include "tests/common/SimpleItemViewController.h"

class SdCardViewController : public SimpleItemViewController {
public:
    static ItemSpec itemSpec();
    explicit SdCardViewController(QWidget *parent = nullptr) : SimpleItemViewController(itemSpec(), parent) {}
};
