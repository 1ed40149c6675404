#pragma once
// Stand-in page of the item "Camera": judged by the operator until its
// measurement is built.
#include "tests/common/SimpleItemViewController.h"

class CameraViewController : public SimpleItemViewController {
public:
    static ItemSpec itemSpec();
    explicit CameraViewController(QWidget *parent = nullptr) : SimpleItemViewController(itemSpec(), parent) {}
};
