#pragma once
// Stand-in page of the item "SDcard": judged by the operator until its
// measurement is built.
#include "tests/common/SimpleItemViewController.h"

class SdCardViewController : public SimpleItemViewController {
public:
    explicit SdCardViewController(QWidget *parent = nullptr)
        : SimpleItemViewController(QStringLiteral("SDcard"), QStringLiteral("SD Card"), QStringLiteral("SDcard"), parent)
    {
    }
};
