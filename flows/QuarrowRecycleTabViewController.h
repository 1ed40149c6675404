#pragma once
// The container of the partner's recycle pages, the last tab of the main tab
// view. It derives from the tab view but runs none of the main tab view's
// set-up (no tab removal, no ExamResult reset, no tab list, no tabCount).
#include "core/base/TabViewController.h"

class QuarrowRecycleTabViewController : public TabViewController {
    Q_OBJECT
public:
    explicit QuarrowRecycleTabViewController(QWidget *parent = nullptr);
};
