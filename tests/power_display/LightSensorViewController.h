#pragma once
// Stand-in page of the item "LightSensor": judged by the operator until its
// measurement is built.
#include "tests/common/SimpleItemViewController.h"

class LightSensorViewController : public SimpleItemViewController {
public:
    explicit LightSensorViewController(QWidget *parent = nullptr)
        : SimpleItemViewController(QStringLiteral("LightSensor"), QStringLiteral("Light Sensor"), QStringLiteral("LightSensor"), parent)
    {
    }
};
