#pragma once
// Stand-in page of the item "BatteryManual": judged by the operator until its
// measurement is built.
#include "tests/common/SimpleItemViewController.h"

class BatteryManualViewController : public SimpleItemViewController {
public:
    explicit BatteryManualViewController(QWidget *parent = nullptr)
        : SimpleItemViewController(QStringLiteral("BatteryManual"), QStringLiteral("Battery Manual"), QStringLiteral("BatteryManual"), parent)
    {
    }
};
