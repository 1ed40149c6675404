/*
 * Builds the two splitters of the exam screen: the vertical left column of four panes and the
 * horizontal split beside the tab view of item pages. Both get fixed dividers. The tab set-up runs
 * at construction or later through setUp().
 */
#include "core/app/SplitViewController.h"
#include "core/app/ItemPages.h"
#include "core/app/LeftBottomViewController.h"
#include "core/app/MainWindow.h"
#include "core/app/ProgressViewController.h"
#include "core/app/TopViewController.h"
#include "core/base/TabViewController.h"
#include "core/base/TableViewController.h"
#include <QShowEvent>

void fixDividers(QSplitter *splitter)
{
    // No pane can be squeezed to zero, and disabled handles ignore dragging.
    splitter->setChildrenCollapsible(false);
    splitter->setHandleWidth(1);
    for (int i = 0; i < splitter->count(); ++i)
        if (QSplitterHandle *h = splitter->handle(i)) h->setEnabled(false);
}

VerticalSplitViewController::VerticalSplitViewController(QWidget *parent) : QSplitter(Qt::Vertical, parent)
{
    setObjectName(QStringLiteral("VerticalSplitViewController"));
    m_top = new TopViewController(this);
    m_table = new TableViewController(this);
    m_progress = new ProgressViewController(this);
    m_bottom = new LeftBottomViewController(this);
    addWidget(m_top);
    addWidget(m_table);
    addWidget(m_progress);
    addWidget(m_bottom);
    // The test list (index 1) takes the spare height.
    setStretchFactor(1, 1);
    fixDividers(this);
}

void VerticalSplitViewController::showEvent(QShowEvent *event)
{
    QSplitter::showEvent(event);
    // Only a show from code resets the divider, not one the window system sends, such as a
    // restore.
    if (event->spontaneous()) return;
    // Handle 1 lies between the top bar and the test list.
    moveSplitter(70, 1);   // the first divider, each time the column is shown
}

SplitViewController::SplitViewController(QWidget *parent, const ItemPageHost &host, SetUp setUp)
    : QSplitter(Qt::Horizontal, parent)
{
    setObjectName(QStringLiteral("SplitViewController"));
    m_left = new VerticalSplitViewController(this);
    m_left->setMinimumWidth(240);
    m_left->setMaximumWidth(300);
    m_tabs = new TabViewController(true, this);
    ItemPages::addAllPages(m_tabs, host);
    if (setUp == SetUp::Now) m_tabs->viewDidLoad();
    else m_tabs->makeFirstPageAhead();
    addWidget(m_left);
    addWidget(m_tabs);
    setStretchFactor(1, 1);
    fixDividers(this);
}

void SplitViewController::setUp() { m_tabs->viewDidLoad(); }

void SplitViewController::showEvent(QShowEvent *event)
{
    QSplitter::showEvent(event);
    if (event->spontaneous()) return;
    QWidget *w = window();
    // A split view that is its own top-level window is left as it is.
    if (!w || w == this) return;
    // Only the full-screen bit is cleared, so sizeToScreen, which returns early in full screen,
    // can then take effect.
    if (w->windowState() & Qt::WindowFullScreen) w->setWindowState(w->windowState() & ~Qt::WindowFullScreen);
    if (auto *main = qobject_cast<MainWindow *>(w)) main->sizeToScreen();
}
