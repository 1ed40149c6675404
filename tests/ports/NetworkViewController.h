#pragma once
// Stand-in page of the item "WiFi": judged by the operator until its
// measurement is built.
#include "tests/common/SimpleItemViewController.h"

class NetworkViewController : public SimpleItemViewController {
public:
    static ItemSpec itemSpec();
    explicit NetworkViewController(QWidget *parent = nullptr) : SimpleItemViewController(itemSpec(), parent) {}
};
