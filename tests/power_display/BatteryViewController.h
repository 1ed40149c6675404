#pragma once
// Stand-in page of the item "BatteryHealth": judged by the operator until its
// measurement is built.
#include "tests/common/SimpleItemViewController.h"

class BatteryViewController : public SimpleItemViewController {
public:
    explicit BatteryViewController(QWidget *parent = nullptr)
        : SimpleItemViewController(QStringLiteral("BatteryHealth"), QStringLiteral("Battery Health"), QStringLiteral("BatteryHealth"), parent)
    {
    }
};
