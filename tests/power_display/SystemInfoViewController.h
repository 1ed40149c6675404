#pragma once
// Stand-in page of the item "SystemInfo": judged by the operator until its
// measurement is built.
#include "tests/common/SimpleItemViewController.h"

class SystemInfoViewController : public SimpleItemViewController {
public:
    static ItemSpec itemSpec();
    explicit SystemInfoViewController(QWidget *parent = nullptr) : SimpleItemViewController(itemSpec(), parent) {}
};
