#include "tests/power_display/ScreenTestWindowController.h"
#include "core/base/NotificationCenter.h"
#include "core/base/ZevLogSender.h"
#include "platform/DisplayBrightness.h"
#include "platform/Platform.h"
#include "core/base/Redaction.h"
#include <QBackingStore>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPalette>
#include <QRegion>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>
#include <sys/mman.h>
#include <unistd.h>

namespace {
// Nothing on these screens depends on the window being active: a widget whose
// palette differs between active and inactive is repainted whole each time
// that changes, and a full-screen repaint only holds the application.
void sameLookWhenInactive(QWidget *w)
{
    QPalette pal = w->palette();
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
        const auto r = QPalette::ColorRole(role);
        pal.setBrush(QPalette::Inactive, r, pal.brush(QPalette::Active, r));
    }
    w->setPalette(pal);
}
}   // namespace

// ------------------------------------------------------------ content

ScreenTestViewController::ScreenTestViewController(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ScreenTestView"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    sameLookWhenInactive(this);
    m_screens.reset();
}

bool ScreenTestViewController::set_brightness(float value)
{
    DisplayBrightness *display = Platform::find<DisplayBrightness>();
    const quint32 id = display ? display->mainDisplayId() : 0;
    const qint32 error = display ? display->setBrightness(value) : qint32(0xE00002F0);
    if (error != 0)
        Redaction::consoleLog(QString::asprintf("Failed to set brightness of display 0x%x (error %d)", id, error));
    return error == 0;
}

void ScreenTestViewController::viewDidAppear()
{
    if (m_appeared) return;
    m_appeared = true;
    m_screens.reset();
    DisplayBrightness *display = Platform::find<DisplayBrightness>();
    const BrightnessReading now = display ? display->brightness() : BrightnessReading{std::nullopt, qint32(0xE00002F0)};
    m_oldBrightness = now.value;
    if (!now.value) {
        // Without the brightness it had, it could not be put back: leave it alone.
        Redaction::consoleLog(QString::asprintf("failed to get brightness of display 0x%x (error %d)",
                                                display ? display->mainDisplayId() : 0, now.error));
        return;
    }
    set_brightness(1.0f);
}

void ScreenTestViewController::viewWillDisappear()
{
    if (!m_appeared) return;
    m_appeared = false;
    if (m_oldBrightness) set_brightness(*m_oldBrightness);
}

void ScreenTestViewController::mouseDown(QPointF at)
{
    m_screens.click(at);
    update();
}

void ScreenTestViewController::rightMouseDown()
{
    QString line;
    const ItemVerdict v = m_screens.endScreen(&line);
    if (!line.isEmpty()) ZevLogSender::sharedInstance().addLog(line, LogLevelWarning);
    update();
    if (v == ItemVerdict::Pass || v == ItemVerdict::Fail) emit verdict(v == ItemVerdict::Pass);
}

bool ScreenTestViewController::paintedInFull() const
{
    return m_painted && *m_painted == Look{m_screens.process(), m_screens.marks()};
}

bool ScreenTestViewController::event(QEvent *event)
{
    // Showing a window queues an update of all of it, which may come after
    // the window's first paint: the screen already shows it all.
    if (event->type() == QEvent::UpdateLater && paintedInFull()) return true;
    return QWidget::event(event);
}

void ScreenTestViewController::paintEvent(QPaintEvent *event)
{
    // The buffer already shows this look in full: nothing to draw again.
    Look look{m_screens.process(), m_screens.marks()};
    if (m_painted == look) return;
    if ((QRegion(rect()) - event->region()).isEmpty()) m_painted = std::move(look);
    else m_painted.reset();
    QPainter p(this);
    p.fillRect(rect(), m_screens.process() == DeadPixelScreens::White ? Qt::white : Qt::black);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::red, 2));
    p.setBrush(Qt::NoBrush);
    for (const QPoint &c : m_screens.marks()) p.drawEllipse(DeadPixelScreens::markFrame(c).adjusted(1, 1, -1, -1));
}

// Focus changes nothing on the screens (the default repaints the widget).
void ScreenTestViewController::focusInEvent(QFocusEvent *) {}
void ScreenTestViewController::focusOutEvent(QFocusEvent *) {}

// A new size or a new showing may come with a new buffer: the next paint draws it all.
void ScreenTestViewController::resizeEvent(QResizeEvent *event)
{
    m_painted.reset();
    QWidget::resizeEvent(event);
}

void ScreenTestViewController::showEvent(QShowEvent *event)
{
    m_painted.reset();
    QWidget::showEvent(event);
}

void ScreenTestViewController::hideEvent(QHideEvent *event)
{
    m_painted.reset();
    QWidget::hideEvent(event);
}

void ScreenTestViewController::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && !(event->modifiers() & Qt::ControlModifier)) {
        mouseDown(event->position());
        return;
    }
    if (event->button() == Qt::RightButton
        || (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ControlModifier))) {
        // Outside full screen the secondary click only brings the window to full screen.
        QWidget *w = window();
        if (!w->isFullScreen()) {
            w->showFullScreen();
            return;
        }
        rightMouseDown();
    }
}

// ------------------------------------------------------------ window

ScreenTestWindowController::ScreenTestWindowController(QWidget *parent)
    : QWidget(parent, Qt::Window),
      m_content(new ScreenTestViewController(this))
{
    setObjectName(QStringLiteral("ScreenTestWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Corvane"));
    sameLookWhenInactive(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_content);
    connect(m_content, &ScreenTestViewController::verdict, this, &ScreenTestWindowController::finish);
}

ScreenTestWindowController::~ScreenTestWindowController()
{
    waitForBuffer();
    m_content->viewWillDisappear();   // the brightness goes back however the window ends
}

void ScreenTestWindowController::prepare()
{
    if (isVisible() || m_touchBuffer.joinable()) return;
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    setGeometry(screen->geometry());
    create();   // the native window and its backing store, still hidden (no native children forced)
    QBackingStore *store = backingStore();
    if (!store) return;
    store->resize(size());
    QPaintDevice *device = store->paintDevice();
    if (!device || device->devType() != QInternal::Image) return;
    const auto *image = static_cast<const QImage *>(device);
    const auto address = reinterpret_cast<quintptr>(image->constBits());
    const qsizetype bytes = image->sizeInBytes();
    if (!address || bytes <= 0) return;
    // The pages are mapped in as if written, without a byte of them changing:
    // a paint that comes sooner simply maps the rest itself. Without the
    // kernel's support nothing is mapped ahead.
    const quintptr page = quintptr(sysconf(_SC_PAGESIZE));
    const quintptr start = address & ~(page - 1);
    const std::size_t length = std::size_t(address + quintptr(bytes) - start);
    m_touchBuffer =
        std::thread([start, length] { madvise(reinterpret_cast<void *>(start), length, MADV_POPULATE_WRITE); });
}

void ScreenTestWindowController::waitForBuffer()
{
    if (m_touchBuffer.joinable()) m_touchBuffer.join();
}

void ScreenTestWindowController::showWindow()
{
    if (QScreen *screen = QGuiApplication::primaryScreen()) setGeometry(screen->geometry());
    showFullScreen();
    raise();
    activateWindow();
    m_content->setFocus();
    m_content->viewDidAppear();
}

void ScreenTestWindowController::finish(bool passed)
{
    m_verdictPosted = true;
    NotificationCenter::defaultCenter().post(passed ? QStringLiteral("ScreenTestPassed")
                                                    : QStringLiteral("ScreenTestFailed"));
    close();
}

bool ScreenTestWindowController::event(QEvent *event)
{
    // The content covers the whole window (see ScreenTestViewController::event).
    if (event->type() == QEvent::UpdateLater && m_content->paintedInFull()) return true;
    return QWidget::event(event);
}

void ScreenTestWindowController::closeEvent(QCloseEvent *event)
{
    if (!m_closed) {
        m_closed = true;
        m_content->viewWillDisappear();
        if (!m_verdictPosted) emit closedWithoutVerdict();
    }
    QWidget::closeEvent(event);
}

void ScreenTestWindowController::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
