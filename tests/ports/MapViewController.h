#pragma once
// Stand-in page of the item "LocationTest": judged by the operator until its
// measurement is built.
#include "tests/common/SimpleItemViewController.h"

class MapViewController : public SimpleItemViewController {
public:
    static ItemSpec itemSpec();
    explicit MapViewController(QWidget *parent = nullptr) : SimpleItemViewController(itemSpec(), parent) {}
};
