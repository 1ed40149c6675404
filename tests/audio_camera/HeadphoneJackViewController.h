#pragma once
// Stand-in page of the item "HeadphoneJack": judged by the operator until its
// measurement is built.
#include "tests/common/SimpleItemViewController.h"

class HeadphoneJackViewController : public SimpleItemViewController {
public:
    static ItemSpec itemSpec();
    explicit HeadphoneJackViewController(QWidget *parent = nullptr) : SimpleItemViewController(itemSpec(), parent) {}
};
