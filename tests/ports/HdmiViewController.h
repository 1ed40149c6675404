#pragma once
// Stand-in page of the item "HDMI": judged by the operator until its
// measurement is built.
#include "tests/common/SimpleItemViewController.h"

class HdmiViewController : public SimpleItemViewController {
public:
    explicit HdmiViewController(QWidget *parent = nullptr)
        : SimpleItemViewController(QStringLiteral("HDMI"), QStringLiteral("HDMI"), QStringLiteral("HDMI"), parent)
    {
    }
};
