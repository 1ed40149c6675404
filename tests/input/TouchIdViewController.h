#pragma once
// Stand-in page of the item "TouchID": judged by the operator until its
// measurement is built.
#include "tests/common/SimpleItemViewController.h"

class TouchIdViewController : public SimpleItemViewController {
public:
    explicit TouchIdViewController(QWidget *parent = nullptr)
        : SimpleItemViewController(QStringLiteral("TouchID"), QStringLiteral("TouchID"), QStringLiteral("TouchID"), parent)
    {
    }
};
