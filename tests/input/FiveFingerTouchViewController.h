#pragma once
// Stand-in page of the item "FiveFingerTouch": judged by the operator until its
// measurement is built.
#include "tests/common/SimpleItemViewController.h"

class FiveFingerTouchViewController : public SimpleItemViewController {
public:
    explicit FiveFingerTouchViewController(QWidget *parent = nullptr)
        : SimpleItemViewController(QStringLiteral("FiveFingerTouch"), QStringLiteral("FiveFingerTouch"), QStringLiteral("FiveFingerTouch"), parent)
    {
    }
};
