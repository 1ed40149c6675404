#pragma once
// Stand-in page of the item "TouchBar": judged by the operator until its
// measurement is built.
#include "tests/common/SimpleItemViewController.h"

class TouchBarViewController : public SimpleItemViewController {
public:
    explicit TouchBarViewController(QWidget *parent = nullptr)
        : SimpleItemViewController(QStringLiteral("TouchBar"), QStringLiteral("TouchBar"), QStringLiteral("TouchBar"), parent)
    {
    }
};
