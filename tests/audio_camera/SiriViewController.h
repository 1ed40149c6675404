#pragma once
// Stand-in page of the item "SiriTest": judged by the operator until its
// measurement is built.
#include "tests/common/SimpleItemViewController.h"

class SiriViewController : public SimpleItemViewController {
public:
    static ItemSpec itemSpec();
    explicit SiriViewController(QWidget *parent = nullptr) : SimpleItemViewController(itemSpec(), parent) {}
};
