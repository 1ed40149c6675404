#pragma once
// Stand-in page of the item "Fan": judged by the operator until its
// measurement is built.
#include "tests/common/SimpleItemViewController.h"

class FanViewController : public SimpleItemViewController {
public:
    explicit FanViewController(QWidget *parent = nullptr)
        : SimpleItemViewController(QStringLiteral("Fan"), QStringLiteral("Fan"), QStringLiteral("Fan"), parent)
    {
    }
};
