#pragma once
// Stand-in page of the item "MusicPlay": judged by the operator until its
// measurement is built.
#include "tests/common/SimpleItemViewController.h"

class MusicPlayTestViewController : public SimpleItemViewController {
public:
    explicit MusicPlayTestViewController(QWidget *parent = nullptr)
        : SimpleItemViewController(QStringLiteral("MusicPlay"), QStringLiteral("Music Play"), QStringLiteral("MusicPlay"), parent)
    {
    }
};
