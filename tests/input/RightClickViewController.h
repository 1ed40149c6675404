#pragma once
// Stand-in page of the item "RightClick": judged by the operator until its
// measurement is built.
#include "tests/common/SimpleItemViewController.h"

class RightClickViewController : public SimpleItemViewController {
public:
    explicit RightClickViewController(QWidget *parent = nullptr)
        : SimpleItemViewController(QStringLiteral("RightClick"), QStringLiteral("RightClick"), QStringLiteral("RightClick"), parent)
    {
    }
};
