#pragma once
// The main split view: the left column (top bar, test list, progress, left
// pane; a vertical split) beside the tab view of the item pages. Dividers
// are fixed. Building it runs the tab set-up, so create it after login.
#include "tests/common/ItemPageHost.h"
#include <QSplitter>

class TopViewController;
class TableViewController;
class ProgressViewController;
class LeftBottomViewController;
class TabViewController;

// The left column; its first divider sits at 70 points.
class VerticalSplitViewController : public QSplitter {
    Q_OBJECT
public:
    explicit VerticalSplitViewController(QWidget *parent = nullptr);
    TopViewController *top() const { return m_top; }
    TableViewController *table() const { return m_table; }
    ProgressViewController *progress() const { return m_progress; }
    LeftBottomViewController *leftBottom() const { return m_bottom; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    TopViewController *m_top = nullptr;
    TableViewController *m_table = nullptr;
    ProgressViewController *m_progress = nullptr;
    LeftBottomViewController *m_bottom = nullptr;
};

class SplitViewController : public QSplitter {
    Q_OBJECT
public:
    // Later: only the widgets and the first page are made; setUp() runs the
    // tab set-up (what the exam lists) when the view is about to appear.
    enum class SetUp { Now, Later };
    explicit SplitViewController(QWidget *parent = nullptr, const ItemPageHost &host = {}, SetUp setUp = SetUp::Now);
    void setUp();
    VerticalSplitViewController *left() const { return m_left; }
    TabViewController *tabView() const { return m_tabs; }

protected:
    // Shown, the split view leaves full screen and fills the screen's area.
    void showEvent(QShowEvent *event) override;

private:
    VerticalSplitViewController *m_left = nullptr;
    TabViewController *m_tabs = nullptr;
};

// Fixed dividers: handles that do not react to the mouse.
void fixDividers(QSplitter *splitter);
