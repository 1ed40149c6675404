#pragma once
// Stand-in page of the item "HeadphoneJack": judged by the operator until its
// measurement is built.
#include "tests/common/SimpleItemViewController.h"

class HeadphoneJackViewController : public SimpleItemViewController {
public:
    explicit HeadphoneJackViewController(QWidget *parent = nullptr)
        : SimpleItemViewController(QStringLiteral("HeadphoneJack"), QStringLiteral("Headphone Jack"), QStringLiteral("HeadphoneJack"), parent)
    {
    }
};
