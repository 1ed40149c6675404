#pragma once
// The left click item: the trackpad's primary click on the page passes it.
#include "tests/input/ClickViewController.h"

class LeftClickViewController : public ClickViewController {
    Q_OBJECT
public:
    explicit LeftClickViewController(QWidget *parent = nullptr)
        : ClickViewController(MouseButton::Left, QStringLiteral("LeftClick"), QStringLiteral("Left Click"),
                              QStringLiteral("Left Click"), QStringLiteral("leftMouseLabel"), parent)
    {
    }
};
