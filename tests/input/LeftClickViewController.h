#pragma once
// The left click item: the trackpad's primary click on the page passes it.
#include "tests/input/ClickViewController.h"
#include "platform/InputEvents.h"

class LeftClickViewController : public ClickViewController {
    Q_OBJECT
public:
    static ItemSpec itemSpec() { return clickSpec(QStringLiteral("LeftClick"), QStringLiteral("Left Click")); }
    explicit LeftClickViewController(QWidget *parent = nullptr)
        : ClickViewController(itemSpec(), MouseButton::Left, QStringLiteral("leftMouseLabel"), parent)
    {
    }
};
