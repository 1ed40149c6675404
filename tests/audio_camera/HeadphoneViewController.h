#pragma once
// Stand-in page of the item "Headphone": judged by the operator until its
// measurement is built.
#include "tests/common/SimpleItemViewController.h"

class HeadphoneViewController : public SimpleItemViewController {
public:
    explicit HeadphoneViewController(QWidget *parent = nullptr)
        : SimpleItemViewController(QStringLiteral("Headphone"), QStringLiteral("Headphone"), QStringLiteral("Headphone"), parent)
    {
    }
};
