/*
 * Builds the shell every item page shares: a title row with the countdown, a content area for the
 * page's own widgets, and a status button, all driven by the ItemSession the page owns. The
 * session is given the port, which wraps the page's keys, and a one-second PageTicks timer. That
 * timer reads the page's clock only when it starts, so setClock may come after construction.
 * Showing the page installs an application-wide event filter that turns input into activity bits
 * for the session; hiding removes it, ends alert sheets and tells the session. Wheel and touch
 * events become the session's swipe calls.
 */
#include "tests/common/ItemPage.h"
#include "core/base/Alerts.h"
#include "core/base/AutoRunControl.h"
#include "core/base/Localized.h"
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {
// A timer made on the page's clock when it first starts, so that the clock
// may be set after the page is made.
class PageTicks : public TickSource {
public:
    PageTicks(const ItemPage &page, int intervalMs) : m_page(page), m_intervalMs(intervalMs) {}
    void start(std::function<void()> onTick) override
    {
        TickClock &clock = m_page.clock();
        // The inner ticks are remade when none exist yet or when the clock has changed since they
        // were made, and the old ones are stopped first. Example: a first start runs on the system
        // clock; after setClock(manual), the next start stops those ticks and makes new ones on
        // the manual clock.
        if (!m_ticks || m_madeBy != &clock) {
            if (m_ticks) m_ticks->stop();
            m_ticks = clock.makeTicks(m_intervalMs);
            m_madeBy = &clock;
        }
        m_ticks->start(std::move(onTick));
    }
    void stop() override
    {
        if (m_ticks) m_ticks->stop();
    }
    // False until the first start.
    bool active() const override { return m_ticks && m_ticks->active(); }

private:
    const ItemPage &m_page;
    int m_intervalMs;
    std::unique_ptr<TickSource> m_ticks;
    const TickClock *m_madeBy = nullptr;
};

struct StatusLook {
    const char *title;
    QColor colour;
};

// Maps a status name to the title key given to Localized::text and the button colour;
// SetStatusForButton ignores any status not listed here.
const QHash<QString, StatusLook> &statusTable()
{
    static const QHash<QString, StatusLook> table{
        {QStringLiteral("Start"), {"Start", QColor(249, 129, 114)}},
        {QStringLiteral("Testing"), {"Testing", QColor(69, 165, 224)}},
        {QStringLiteral("Passed"), {"Passed", QColor(143, 226, 149)}},
        {QStringLiteral("Failed"), {"Failed", QColor(249, 129, 114)}},
        {QStringLiteral("NotAvailable"), {"Not_Available", QColor(69, 165, 224)}},
        {QStringLiteral("Complete"), {"Complete", QColor(69, 165, 224)}},
    };
    return table;
}

bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R: return true;
    default: return false;
    }
}

// The monitor's event bit of an input event, 0 for events it does not watch.
unsigned activityBit(const QEvent *event)
{
    // A modifier counts as a flag change on press and on release. Any other key counts only on
    // press, a mouse press only with the left button, and any mouse or hover move counts.
    // Everything else gives 0, which eventFilter skips.
    switch (event->type()) {
    case QEvent::KeyPress:
        return isModifierKey(static_cast<const QKeyEvent *>(event)->key()) ? FlagsChangedMask : KeyDownMask;
    case QEvent::KeyRelease:
        return isModifierKey(static_cast<const QKeyEvent *>(event)->key()) ? unsigned(FlagsChangedMask) : 0u;
    case QEvent::MouseButtonPress:
        return static_cast<const QMouseEvent *>(event)->button() == Qt::LeftButton ? unsigned(LeftMouseDownMask) : 0u;
    case QEvent::MouseMove:
    case QEvent::HoverMove: return MouseMovedMask;
    default: return 0;
    }
}
}   // namespace

// m_port and m_ticks are declared before m_session, so both exist before the session is handed
// references to them.
ItemPage::ItemPage(const ItemSpec &spec, QWidget *parent)
    : QWidget(parent),
      m_port(spec.keys),
      m_ticks(std::make_unique<PageTicks>(*this, 1000)),
      m_session(spec, m_port, *m_ticks)
{
    setObjectName(spec.itemKey() + QLatin1String("Page"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 16, 24, 24);

    m_viewForTitle = new QWidget(this);
    auto *titleRow = new QHBoxLayout(m_viewForTitle);
    titleRow->setContentsMargins(0, 0, 0, 0);
    m_titleLabel = new QLabel(Localized::text(spec.titleKey), m_viewForTitle);
    m_titleLabel->setObjectName(QStringLiteral("TitleLabel"));
    QFont tf = m_titleLabel->font();
    tf.setPointSize(26);
    tf.setBold(true);
    m_titleLabel->setFont(tf);
    m_countDownLabel = new QLabel(m_viewForTitle);
    m_countDownLabel->setObjectName(QStringLiteral("CountDownLabel"));
    QFont cf = m_countDownLabel->font();
    cf.setPointSize(40);
    cf.setBold(true);
    m_countDownLabel->setFont(cf);
    m_countDownLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_countDownLabel->setMinimumWidth(110);
    titleRow->addWidget(m_titleLabel, 1);
    titleRow->addWidget(m_countDownLabel);
    layout->addWidget(m_viewForTitle);

    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("contentArea"));
    layout->addWidget(m_content, 1);

    m_startButton = new QPushButton(this);
    m_startButton->setObjectName(QStringLiteral("StartButton"));
    m_startButton->setMinimumSize(260, 64);
    m_startButton->setCursor(Qt::PointingHandCursor);
    layout->addWidget(m_startButton, 0, Qt::AlignHCenter);
    connect(m_startButton, &QPushButton::clicked, this, [this] { StartButtonPressed(); });

    // The countdown's colour is chosen once, by the appearance.
    const bool dark = palette().color(QPalette::Window).lightness() < 128;
    QPalette p = m_countDownLabel->palette();
    p.setColor(QPalette::WindowText,
               dark ? QColor::fromRgbF(1.0f, 1.0f, 1.0f, 0.62f) : QColor::fromRgbF(1.0f, 0.23f, 0.19f, 0.6f));
    m_countDownLabel->setPalette(p);

    connect(&m_session, &ItemSession::statusChanged, this,
            [this](const QString &status) { SetStatusForButton(m_startButton, status); });
    connect(&m_session, &ItemSession::countShown, this,
            [this](int seconds) { m_countDownLabel->setText(QString::number(seconds)); });
    connect(&AutoRunControl::AutoRun(), &AutoRunControl::runningChanged, this,
            [this](bool running) { m_session.runningChanged(running); });

    // No signal has fired yet, so the label and the button start from the session's current
    // values.
    m_countDownLabel->setText(QString::number(m_session.currSecond()));
    SetStatusForButton(m_startButton, m_session.status());
    setAttribute(Qt::WA_AcceptTouchEvents);
}

ItemPage::~ItemPage() { setMonitor(false); }

void ItemPage::SetStatusForButton(QPushButton *button, const QString &status)
{
    const auto &table = statusTable();
    auto it = table.constFind(status);
    if (!button || it == table.constEnd()) return;
    // For the start button, a status that differs from the session's is first stored there. The
    // statusChanged signal then calls this method again with an equal status, and that call does
    // the styling.
    if (button == m_startButton && m_session.status() != status) {
        m_session.setStatus(status);   // comes back here through statusChanged
        return;
    }
    button->setText(Localized::text(QString::fromLatin1(it->title)));
    button->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: white; font-weight: bold;"
                                         " font-size: 30pt; border: none; border-radius: 3px; padding: 6px 24px; }")
                              .arg(it->colour.name()));
    // Other buttons are only styled here and carry their status as a "status" property.
    if (button != m_startButton) button->setProperty("status", status);
}

// ------------------------------------------------------------ appearance

void ItemPage::setMonitor(bool on)
{
    // Repeating the current state does nothing, and without an application object there is nothing
    // to install on.
    if (on == m_monitorInstalled || !qApp) return;
    if (on) qApp->installEventFilter(this);
    else qApp->removeEventFilter(this);
    m_monitorInstalled = on;
}

void ItemPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous shows from the window system are skipped, and m_shown keeps appear and didAppear
    // to one call per showing, in that order.
    if (event->spontaneous() || m_shown) return;
    m_shown = true;
    setMonitor(true);
    m_session.appear();
    m_session.didAppear();
}

void ItemPage::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // The mirror of showEvent: only a hide that follows a counted show reaches the session.
    if (event->spontaneous() || !m_shown) return;
    m_shown = false;
    setMonitor(false);
    Alerts::endSheets(this);
    m_session.disappear();
}

// ------------------------------------------------------------ input

bool ItemPage::eventFilter(QObject *watched, QEvent *event)
{
    // The session learns whether a sheet was open at the time. The event is still passed on to its
    // target.
    if (const unsigned bit = activityBit(event)) m_session.activity(bit, Alerts::sheetOpen(this));
    return QWidget::eventFilter(watched, event);
}

void ItemPage::wheelEvent(QWheelEvent *event)
{
    // Trackpad scrolls arrive in phases: begin and end stand for the touches.
    if (event->phase() == Qt::ScrollBegin) touchesBegan();
    // Trackpads report pixel deltas; plain wheels report none, so the angle delta is used instead.
    // Only the horizontal part is passed on.
    const double dx = event->pixelDelta().isNull() ? event->angleDelta().x() : event->pixelDelta().x();
    scrollWheel(dx);
    if (event->phase() == Qt::ScrollEnd) touchesEnded();
    event->accept();
}

bool ItemPage::event(QEvent *event)
{
    // Only begin and end are consumed; touch updates go on to QWidget::event.
    if (event->type() == QEvent::TouchBegin || event->type() == QEvent::TouchEnd) {
        event->type() == QEvent::TouchBegin ? touchesBegan() : touchesEnded();
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

// ------------------------------------------------------------ clock

TickClock &ItemPage::clock() const { return m_clock ? *m_clock : TimerClock::system(); }

std::unique_ptr<TickSource> ItemPage::makeTicks(int intervalMs)
{
    return std::make_unique<PageTicks>(*this, intervalMs);
}

namespace {
class FirstPaintWatch : public QObject {
public:
    FirstPaintWatch(QWidget *widget, int delayMs, std::function<void()> then)
        : QObject(widget),
          m_delayMs(delayMs),
          m_then(std::move(then))
    {
        widget->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // On the widget's first paint, the watch unhooks itself, starts the delayed call with the
        // widget as its context, and deletes itself later. It returns false so the paint still
        // happens.
        if (event->type() == QEvent::Paint && watched == parent()) {
            watched->removeEventFilter(this);
            // The timer belongs to the widget: it dies with it.
            QTimer::singleShot(m_delayMs, watched, std::move(m_then));
            deleteLater();
        }
        return false;
    }

private:
    int m_delayMs;
    std::function<void()> m_then;
};
}   // namespace

void afterFirstPaint(QWidget *widget, int delayMs, std::function<void()> then)
{
    // The watch is a child of the widget and so dies with it; if the widget goes before it is
    // painted, then() never runs.
    new FirstPaintWatch(widget, delayMs, std::move(then));
}
