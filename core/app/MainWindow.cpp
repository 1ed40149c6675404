#include "core/app/MainWindow.h"
#include "core/app/AppLaunch.h"
#include "core/app/DeviceFactsProvider.h"
#include "core/app/HomePageViewController.h"
#include "core/app/SplitViewController.h"
#include "core/app/WindowCloseRequests.h"
#include "core/base/AppDelegate.h"
#include "core/base/Localized.h"
#include "core/base/Settings.h"
#include "platform/Platform.h"
#include "platform/Desktop.h"
#include <QCloseEvent>
#include <QEvent>
#include <QMenuBar>
#include <QScreen>
#include <QUrl>

MainWindow::MainWindow(QWidget *parent) : MainWindow(ItemPageHost{}, parent) {}

MainWindow::MainWindow(ItemPageHost host, QWidget *parent) : QMainWindow(parent), m_host(std::move(host))
{
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QStringLiteral("Quarrow Recycle"));
    installDeviceFactsProvider();
    QMenu *help = menuBar()->addMenu(Localized::text(QStringLiteral("Help")));
    help->addAction(Localized::text(QStringLiteral("News_Page_Title")), this, [this] { showHomePage(); });
    help->addAction(Localized::text(QStringLiteral("Corvane_Help")), this, [this] { showHelp(); });
    resize(1280, 800);
    // Closing the window quits also while an alert or a sheet is up.
    WindowCloseRequests::watch(this);
}

void MainWindow::setLoginPage(QWidget *page) { replaceContent(page); }

void MainWindow::replaceContent(QWidget *page)
{
    if (!page) return;
    QWidget *old = takeCentralWidget();
    setCentralWidget(page);
    if (old && old != page) old->deleteLater();
    if (old == m_split) {
        m_split = nullptr;
        m_splitShown = false;
    }
    sizeToScreen();
}

SplitViewController *MainWindow::showSplitView()
{
    // One prepared for an exam order that has changed since is built anew.
    if (m_split && !m_splitShown && m_preparedFor != AppDelegate::shared().allKeys) {
        delete m_split;
        m_split = nullptr;
    }
    if (!m_split) m_split = new SplitViewController(nullptr, m_host);
    if (!m_splitShown) {
        m_splitShown = true;
        m_split->setUp();
        replaceContent(m_split);
        m_split->show();   // a prepared one was hidden on purpose: the layout would leave it so
    }
    return m_split;
}

void MainWindow::prepareSplitView()
{
    if (m_split) return;
    auto *split = new SplitViewController(nullptr, m_host, SplitViewController::SetUp::Later);
    // A hidden child of the window: polished and sized for the area it will fill.
    split->hide();
    split->setParent(this);
    split->ensurePolished();
    if (QWidget *content = centralWidget()) split->setGeometry(content->geometry());
    m_split = split;
    m_preparedFor = AppDelegate::shared().allKeys;
}

void MainWindow::sizeToScreen()
{
    if (windowState() & Qt::WindowFullScreen) return;
    if (QScreen *s = screen()) setGeometry(s->availableGeometry());
}

void MainWindow::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) sizeToScreen();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    QMainWindow::closeEvent(event);
    if (!event->isAccepted()) return;
    for (HomePageViewController *home : findChildren<HomePageViewController *>(Qt::FindDirectChildrenOnly))
        home->close();
    // Closing the window ends the application, whatever sheet, alert or
    // window is still open: the platform's quit leaves every event loop, a
    // modal alert's too, where waiting for the last window would not.
    AppLaunch::shared().quitFromWindow();
}

void MainWindow::showHelp()
{
    const QUrl url(Settings::instance().officialWebSite);
    if (url.isValid() && !url.isEmpty()) Platform::desktop().openUrl(url);
}

void MainWindow::showHomePage()
{
    // A window of the main window's own: it neither outlives it nor keeps
    // the application running once the main window is closed.
    auto *home = new HomePageViewController(this);
    home->setWindowFlag(Qt::Window);
    home->setAttribute(Qt::WA_DeleteOnClose);
    home->setWindowTitle(Localized::text(QStringLiteral("News_Page_Title")));
    home->resize(520, 320);
    home->show();
}
