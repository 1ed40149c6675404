#pragma once
// The one main window ("Quarrow Recycle").
//
// Start-up use:
//   MainWindow w;
//   w.setLoginPage(loginPage);   // first content: the login page (any widget)
//   w.show();
//   ... after a successful login (allKeys, checkKeys, TestOrderArray,
//   TestCount and ExamToken set), possibly after other pages shown with
//   replaceContent():
//   w.showSplitView();           // test list + item pages; tab set-up runs now
//
// The window is sized to the screen's available area whenever content is
// replaced and when it becomes active (unless full screen).
#include "tests/common/ItemPageHost.h"
#include <QMainWindow>
#include <QStringList>

class SplitViewController;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    // host: handed to every item page (the clock of its timers, a watcher of item starts).
    explicit MainWindow(ItemPageHost host, QWidget *parent = nullptr);

    void setLoginPage(QWidget *page);
    // Replaces the whole content (the previous page is dropped).
    void replaceContent(QWidget *page);
    // Builds the split view (once) and makes it the content.
    SplitViewController *showSplitView();
    // Builds the split view's widgets and first page now, hidden, so that
    // showSplitView() later costs little more than a paint. The tab set-up
    // (and all it reports) still waits for showSplitView().
    void prepareSplitView();
    // The split view once it is the content (a prepared one is not yet).
    SplitViewController *splitView() const { return m_splitShown ? m_split : nullptr; }

    void sizeToScreen();
    void showHelp();
    void showHomePage();

protected:
    void changeEvent(QEvent *event) override;
    // Closing the main window ends the application: its own windows go too.
    void closeEvent(QCloseEvent *event) override;

private:
    ItemPageHost m_host;
    SplitViewController *m_split = nullptr;
    bool m_splitShown = false;
    QStringList m_preparedFor;   // the exam order a prepared split view was built for
};
