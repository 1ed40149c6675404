#pragma once
// Stand-in page of the item "MusicPlay": judged by the operator until its
// measurement is built.
#include "tests/common/SimpleItemViewController.h"

class MusicPlayTestViewController : public SimpleItemViewController {
public:
    static ItemSpec itemSpec();
    explicit MusicPlayTestViewController(QWidget *parent = nullptr) : SimpleItemViewController(itemSpec(), parent) {}
};
