#pragma once
// When a web view's page has reached the screen, measured alike for the
// application and the bare web view window. The engine reports a load as
// finished a tenth of a second or more before the view first draws it, so
// the screen itself is read: from the start, and after each frame the view's
// scene renders and each paint or exposure of its window, the top of the
// view's area is read back for a while. Each page measured is dark text on
// white: the page is painted once that area is mostly white and not one flat
// colour (the panes beneath a page are grey, a blank view one flat colour).
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QScreen>
#include <QTimer>
#include <QWebEngineView>
#include <QWindow>
#include <functional>

namespace Bench {

class WebViewPainted : public QObject {
public:
    // Start it once the page's load has finished; fn is called once.
    WebViewPainted(QWebEngineView *view, std::function<void()> fn) : m_view(view), m_fn(std::move(fn))
    {
        if (auto *scene = view->findChild<QQuickWidget *>())
            connect(scene->quickWindow(), &QQuickWindow::afterFrameEnd, this, [this] { drawn(); });
        view->window()->installEventFilter(this);
        if (QWindow *window = view->window()->windowHandle()) window->installEventFilter(this);
        m_clock.start();
        drawn();   // a window drawn while hidden may show at once
        m_poll.setTimerType(Qt::PreciseTimer);
        m_poll.setInterval(1);
        connect(&m_poll, &QTimer::timeout, this, [this] {
            // The window reaches the screen a moment after its scene renders:
            // the next few turns and 50 ms look, however long a turn takes.
            if (m_looksLeft <= 0 && m_clock.elapsed() > m_lookUntilMs) return;
            --m_looksLeft;
            if (!m_view || !screenShowsPage()) return;
            m_poll.stop();
            m_fn();
        });
        m_poll.start();
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::Paint || type == QEvent::UpdateRequest || type == QEvent::Expose) drawn();
        return false;
    }

private:
    void drawn()
    {
        m_lookUntilMs = m_clock.elapsed() + 50;
        m_looksLeft = 5;
    }

    bool screenShowsPage() const
    {
        QScreen *screen = m_view->screen();
        if (!screen || !m_view->isVisible()) return false;
        QRect area(m_view->mapToGlobal(QPoint(0, 0)), m_view->size());
        area = area.intersected(screen->geometry());
        area.setHeight(std::min(area.height(), 240));
        if (area.isEmpty()) return false;
        const QImage top = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                               .toImage()
                               .convertToFormat(QImage::Format_RGB32);
        if (top.isNull()) return false;
        const QRgb first = top.pixel(0, 0);
        bool flat = true;
        qsizetype white = 0;
        for (int y = 0; y < top.height(); ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(top.constScanLine(y));
            for (int x = 0; x < top.width(); ++x) {
                flat = flat && line[x] == first;
                white += (line[x] & 0xffffff) == 0xffffff;
            }
        }
        return !flat && white * 2 > qsizetype(top.width()) * top.height();
    }

    QPointer<QWebEngineView> m_view;
    std::function<void()> m_fn;
    QTimer m_poll;
    QElapsedTimer m_clock;
    qint64 m_lookUntilMs = -1;
    int m_looksLeft = 0;
};

}   // namespace Bench
