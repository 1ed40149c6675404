// A web page lives in a frameless window of its own laid over its pane, so
// that the main window never holds a web view: when pages are drawn through
// GL (an environment may ask for it), a window that has held one stays in
// texture composition and every later full repaint of it uploads the whole
// window. By default pages are drawn in software and no GL driver is loaded. Runs under the xcb platform (the suite's xvfb-run gives it a
// display), where that composition switch happens; real key presses through
// the X server's test extension show where the keyboard goes.
#include "core/app/MainWindow.h"
#include "flows/WebPage.h"
#include "autotests/support/XTestCalls.h"
#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QTest>
#include <QWebEngineView>
#include <QWindow>
#include <QFile>
#include <gtest/gtest.h>

namespace {
constexpr unsigned KeyA = 38, KeyB = 56;   // X11 key codes of A and B

void typeKey(Display *display, unsigned keycode)
{
    XTestFakeKeyEvent(display, keycode, 1, 0);
    XTestFakeKeyEvent(display, keycode, 0, 0);
    XSync(display, 0);
}

// What the screen shows where widget lies.
QImage screenAt(const QWidget *widget)
{
    const QRect r(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    return QGuiApplication::primaryScreen()->grabWindow(0, r.x(), r.y(), r.width(), r.height()).toImage();
}

// Whether the screen shows only white where widget lies (a blank page does).
bool screenWhiteAt(const QWidget *widget)
{
    const QImage shot = screenAt(widget);
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if ((shot.pixel(x, y) & 0xffffff) != 0xffffff) return false;
    return !shot.isNull();
}

// The main window on the screen with pane as its content, and the keyboard's.
bool showActive(MainWindow &window, WebPane *pane)
{
    window.replaceContent(pane);
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window, 60000);
}

// The GL driver libraries this process has mapped, by file name.
QStringList glDriversMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) return {QStringLiteral("(cannot read /proc/self/maps)")};
    QStringList found;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const QString file = QString::fromLocal8Bit(line.mid(line.lastIndexOf('/') + 1));
        if ((file.contains(QLatin1String("_dri.so")) || file.startsWith(QLatin1String("libLLVM"))
             || file.startsWith(QLatin1String("libGLX_mesa")) || file.startsWith(QLatin1String("libEGL_mesa"))
             || file.startsWith(QLatin1String("libgallium")))
            && !found.contains(file))
            found << file;
    }
    return found;
}

// What a script gives on the page; the bound only guards against a hang.
QString scriptValue(WebPane *pane, const QString &script)
{
    QString value = QStringLiteral("(no answer)");
    bool answered = false;
    pane->page()->runJavaScript(script, [&](const QVariant &v) {
        value = v.toString();
        answered = true;
    });
    QTest::qWaitFor([&] { return answered; }, 60000);
    return value;
}

QString inputValue(WebPane *pane)
{
    return scriptValue(pane, QStringLiteral("document.getElementById('field').value"));
}
}   // namespace

TEST(WebWindow, PageLiesOverItsPaneFollowsItAndHandsTheKeyboardBack)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
        << "this test needs the xcb platform and a display";
    Display *display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr) << "no X display";

    MainWindow window;
    auto *pane = new WebPane;
    ASSERT_TRUE(showActive(window, pane));
    const QSurface::SurfaceType surface = window.windowHandle()->surfaceType();
    pane->loadHtml(QStringLiteral("<html><body><h1>Over</h1><input id='field'></body></html>"),
                   QUrl(QStringLiteral("http://127.0.0.1/")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane->isWebShown(); }, 20000));

    // The view is in the page's own window, never in the main window's.
    const QPointer<QWidget> pageWindow = pane->viewWindow();
    ASSERT_TRUE(pageWindow);
    EXPECT_TRUE(pageWindow->isWindow());
    EXPECT_EQ(pane->view()->window(), pageWindow.data());
    QWidget *area = pane->findChild<QWidget *>(QStringLiteral("WebViewArea"));
    ASSERT_TRUE(area);
    const auto over = [&] {
        return pageWindow->isVisible()
               && pageWindow->geometry() == QRect(area->mapToGlobal(QPoint(0, 0)), area->size());
    };
    ASSERT_TRUE(QTest::qWaitFor(over, 60000));
    EXPECT_EQ(pageWindow->windowHandle()->transientParent(), window.windowHandle());
    QTest::qWait(300);   // the page's first frames
    EXPECT_EQ(window.windowHandle()->surfaceType(), surface) << "the main window switched its composition";

    // The page took the keyboard from the window it lies over.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pageWindow->isActiveWindow(); }, 60000));
    // (as the operator's click into the field would)
    pane->page()->runJavaScript(QStringLiteral("document.getElementById('field').focus()"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return scriptValue(pane, QStringLiteral("document.activeElement.id")) == QLatin1String("field"); },
        60000));
    typeKey(display, KeyA);
    EXPECT_TRUE(QTest::qWaitFor([&] { return inputValue(pane) == QLatin1String("a"); }, 60000))
        << qPrintable(inputValue(pane));

    // It follows the window it lies over.
    window.setGeometry(QRect(60, 40, 900, 640));
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.geometry().width() == 900 && over(); }, 60000))
        << pageWindow->geometry().x() << "," << pageWindow->geometry().y() << " " << pageWindow->width() << "x"
        << pageWindow->height();

    // Another page takes the window's place: the page's window is off the
    // screen before the event loop runs again, and the keyboard goes back.
    auto *next = new QLineEdit;
    window.replaceContent(next);
    next->setFocus();
    EXPECT_TRUE(!pageWindow || !pageWindow->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isActiveWindow(); }, 60000));
    typeKey(display, KeyB);
    EXPECT_TRUE(QTest::qWaitFor([&] { return next->text() == QLatin1String("b"); }, 60000));
    EXPECT_EQ(window.windowHandle()->surfaceType(), surface);
    XCloseDisplay(display);
}

TEST(WebWindow, APageLoadingDrawsUnseenBeneathItsPane)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
        << "this test needs the xcb platform and a display";
    // A page that answers 1.5 s late: the pane spins meanwhile.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            QTimer::singleShot(1500, socket, [socket] {
                const QByteArray body = "<html><body style='background:#fff'><h1>Late</h1></body></html>";
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: "
                              + QByteArray::number(body.size()) + "\r\n\r\n" + body);
                socket->disconnectFromHost();
            });
        }
    });

    MainWindow window;
    auto *pane = new WebPane;
    ASSERT_TRUE(showActive(window, pane));
    pane->load(QUrl(QStringLiteral("http://127.0.0.1:%1/late").arg(server.serverPort())));
    auto *spinner = pane->findChild<QProgressBar *>(QStringLiteral("SpinningIndicator"));
    ASSERT_TRUE(spinner);

    // While it loads, its window is up (the engine draws the page) but lies
    // beneath: the operator sees the spinner, and the keyboard stays put.
    const QPointer<QWidget> pageWindow = pane->viewWindow();
    ASSERT_TRUE(pageWindow);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pageWindow->isVisible(); }, 60000));
    QTest::qWait(600);
    EXPECT_TRUE(pane->isSpinning());
    EXPECT_FALSE(pane->isWebShown());
    EXPECT_FALSE(screenWhiteAt(spinner)) << "the loading page shows over the spinner";
    EXPECT_TRUE(window.isActiveWindow());

    // Once loaded, it lies over the pane, white where the spinner was.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane->isWebShown(); }, 20000));
    QWidget *area = pane->findChild<QWidget *>(QStringLiteral("WebViewArea"));
    ASSERT_TRUE(area);
    EXPECT_EQ(pageWindow->geometry(), QRect(area->mapToGlobal(QPoint(0, 0)), area->size()));
    EXPECT_EQ(pageWindow->windowHandle()->transientParent(), window.windowHandle());
    EXPECT_TRUE(QTest::qWaitFor([&] { return screenWhiteAt(spinner); }, 60000)) << "the page does not show";
}

TEST(WebWindow, PagesAreDrawnWithoutAnyGlDriverLoaded)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
        << "this test needs the xcb platform and a display";
    MainWindow window;
    auto *pane = new WebPane;
    ASSERT_TRUE(showActive(window, pane));
    pane->loadHtml(QStringLiteral("<html><body><h1>Drawn</h1></body></html>"),
                   QUrl(QStringLiteral("http://127.0.0.1/")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane->isWebShown(); }, 20000));
    // On the screen: the page's white (the pane beneath is grey) with its dark
    // heading. Its first frames may take a while on a loaded machine.
    qint64 white = 0, dark = 0, area = 0;
    const bool drawn = QTest::qWaitFor(
        [&] {
            const QImage shot = screenAt(pane->view());
            white = dark = area = 0;
            if (shot.isNull()) return false;
            area = qint64(shot.width()) * shot.height();
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 0; x < shot.width(); ++x) {
                    const QRgb p = shot.pixel(x, y);
                    if ((p & 0xffffff) == 0xffffff) ++white;
                    else if (qGray(p) < 64) ++dark;
                }
            return white * 2 > area && dark > 0;
        },
        10000);
    EXPECT_TRUE(drawn) << "white " << white << " dark " << dark << " of " << area;
    // The software drawing needs none of llvmpipe's tens of MiB.
    const QStringList drivers = glDriversMapped();
    EXPECT_TRUE(drivers.isEmpty()) << qPrintable(drivers.join(QLatin1String(", ")));
}

// The environment's own choice of drawing is kept.
TEST(WebRendering, SoftwareUnlessTheEnvironmentChoosesABackend)
{
    struct Case {
        const char *quickBackend, *rhiBackend, *glIntegration;   // before (nullptr: unset)
        const char *quickAfter, *glIntegrationAfter;   // after
    };
    const Case cases[] = {
        {nullptr, nullptr, nullptr, "software", "none"},     {nullptr, nullptr, "xcb_glx", "software", "xcb_glx"},
        {"rhi", nullptr, nullptr, "rhi", nullptr},           {nullptr, "opengl", nullptr, nullptr, nullptr},
        {"software", nullptr, nullptr, "software", nullptr},
    };
    const char *names[] = {"QT_QUICK_BACKEND", "QSG_RHI_BACKEND", "QT_XCB_GL_INTEGRATION"};
    QByteArray saved[3];
    bool wasSet[3];
    for (int i = 0; i < 3; ++i) {
        wasSet[i] = qEnvironmentVariableIsSet(names[i]);
        saved[i] = qgetenv(names[i]);
    }
    const auto set = [](const char *name, const char *value) {
        if (value) qputenv(name, value);
        else qunsetenv(name);
    };
    for (const Case &c : cases) {
        set(names[0], c.quickBackend);
        set(names[1], c.rhiBackend);
        set(names[2], c.glIntegration);
        WebRendering::chooseSoftware();
        const auto value = [](const char *name) {
            return qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray("(unset)");
        };
        EXPECT_EQ(value(names[0]), QByteArray(c.quickAfter ? c.quickAfter : "(unset)"))
            << (c.quickBackend ? c.quickBackend : "-") << " " << (c.glIntegration ? c.glIntegration : "-");
        EXPECT_EQ(value(names[2]), QByteArray(c.glIntegrationAfter ? c.glIntegrationAfter : "(unset)"))
            << (c.quickBackend ? c.quickBackend : "-") << " " << (c.glIntegration ? c.glIntegration : "-");
    }
    for (int i = 0; i < 3; ++i) set(names[i], wasSet[i] ? saved[i].constData() : nullptr);
}
