#pragma once
// Stand-in page of the item "USB": judged by the operator until its
// measurement is built.
#include "tests/common/SimpleItemViewController.h"

class UsbViewController : public SimpleItemViewController {
public:
    explicit UsbViewController(QWidget *parent = nullptr)
        : SimpleItemViewController(QStringLiteral("USB"), QStringLiteral("USB"), QStringLiteral("USB"), parent)
    {
    }
};
