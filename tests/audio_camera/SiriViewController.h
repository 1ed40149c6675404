#pragma once
// Stand-in page of the item "SiriTest": judged by the operator until its
// measurement is built.
#include "tests/common/SimpleItemViewController.h"

class SiriViewController : public SimpleItemViewController {
public:
    explicit SiriViewController(QWidget *parent = nullptr)
        : SimpleItemViewController(QStringLiteral("SiriTest"), QStringLiteral("Siri"), QStringLiteral("SiriTest"), parent)
    {
    }
};
