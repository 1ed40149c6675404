#pragma once
// Stand-in page of the item "Camera": judged by the operator until its
// measurement is built.
#include "tests/common/SimpleItemViewController.h"

class CameraViewController : public SimpleItemViewController {
public:
    explicit CameraViewController(QWidget *parent = nullptr)
        : SimpleItemViewController(QStringLiteral("Camera"), QStringLiteral("Camera"), QStringLiteral("Camera"), parent)
    {
    }
};
