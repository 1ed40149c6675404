/*
 * A QWidget item page that runs its life cycle against the application's singletons directly. The
 * test list's boxes go through TableViewController, the row and selection through AppDelegate, the
 * countdown value and running state through AutoRunControl, and trace lines through ZevLogSender.
 * Show and hide events drive viewWillAppear, viewDidAppear and viewWillDisappear. These install an
 * application-wide event filter that restarts the count on watched input, and observe auto-run so
 * that it starts the item. The start button toggles a test, a timer counts down to a time-out that
 * fails the item, and a result stops the test and may queue a later row's selection.
 */
#include "tests/common/TestItemViewController.h"
#include "core/base/Alerts.h"
#include "core/base/AppDelegate.h"
#include "core/base/AutoRunControl.h"
#include "core/base/Localized.h"
#include "core/base/NotificationCenter.h"
#include "core/base/TabViewController.h"
#include "core/base/TableViewController.h"
#include "core/base/ZevLogSender.h"
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {
// This tick interval in milliseconds is shared by every page; 0 or less means 1000 ms.
int g_tickMs = 0;
// This hook is shared by every page and runs after each start; when empty, nothing runs.
std::function<void(TestItemViewController &)> g_startHook;

// Holds the text key passed to Localized and the button colour for one status.
struct StatusLook {
    const char *title;
    QColor colour;
};

const QHash<QString, StatusLook> &statusTable()
{
    // The keys are the six status texts; NotAvailable displays through the "Not_Available" text
    // key.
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

// A press or release of these keys counts as a flags change rather than a key down.
bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift: case Qt::Key_Control: case Qt::Key_Meta: case Qt::Key_Alt:
    case Qt::Key_AltGr: case Qt::Key_CapsLock: case Qt::Key_Super_L: case Qt::Key_Super_R:
        return true;
    default:
        return false;
    }
}
} // namespace

TestItemViewController::TestItemViewController(const QString &itemKey, const QString &logName,
                                               const QString &titleKey, QWidget *parent)
    : QWidget(parent), m_itemKey(itemKey), m_logName(logName), m_titleKey(titleKey)
{
    // The object name is the item key followed by "Page".
    setObjectName(itemKey + QLatin1String("Page"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 16, 24, 24);

    m_viewForTitle = new QWidget(this);
    auto *titleRow = new QHBoxLayout(m_viewForTitle);
    titleRow->setContentsMargins(0, 0, 0, 0);
    m_titleLabel = new QLabel(Localized::text(titleKey), m_viewForTitle);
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

    applyCountdownColour();
    // The idle count is set before any show, so the first appearance already shows it.
    setCurrSecond(AutoRunControl::AutoRun().startSecond());
    // The interval is read again at every start, so a change to g_tickMs applies from the next
    // start.
    m_timer.setInterval(g_tickMs > 0 ? g_tickMs : 1000);
    connect(&m_timer, &QTimer::timeout, this, [this] { timerFired(); });
    // Touch events must be accepted for event() to receive TouchBegin and TouchEnd.
    setAttribute(Qt::WA_AcceptTouchEvents);
    SetStatusForButton(m_startButton, QStringLiteral("Start"));
}

TestItemViewController::~TestItemViewController()
{
    // The filter is removed only if it is still installed, and only while an application object
    // exists.
    if (m_monitorInstalled && qApp) qApp->removeEventFilter(this);
    endObservingRunning();
}

void TestItemViewController::applyCountdownColour()
{
    // A window lightness under 128 (out of 255) counts as dark. A dark window gets a translucent
    // white count, a light one a translucent red count.
    const bool dark = palette().color(QPalette::Window).lightness() < 128;
    const QColor c = dark ? QColor::fromRgbF(1.0f, 1.0f, 1.0f, 0.62f) : QColor::fromRgbF(1.0f, 0.23f, 0.19f, 0.6f);
    QPalette p = m_countDownLabel->palette();
    p.setColor(QPalette::WindowText, c);
    m_countDownLabel->setPalette(p);
}

int TestItemViewController::CheckKey() const
{
    // The row is looked up at every call rather than stored.
    return AppDelegate::shared().rowOfKey(m_itemKey);
}

void TestItemViewController::log(const QString &text, unsigned level) const
{
    ZevLogSender::sharedInstance().addLog(text, level);
}

void TestItemViewController::setCurrSecond(int s)
{
    // This stores the count and shows it; restartCountdown stores it only.
    m_currSecond = s;
    m_countDownLabel->setText(QString::number(s));
}

int TestItemViewController::countdownStart() const { return AutoRunControl::AutoRun().startSecond(); }

// ------------------------------------------------------------ appearance

void TestItemViewController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous shows from the window system and repeated shows are skipped, so the appearance
    // steps run once for each show the program makes.
    if (event->spontaneous() || m_shown) return;
    m_shown = true;
    viewWillAppear();
    viewDidAppear();
}

void TestItemViewController::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Hiding mirrors showing: spontaneous hides and hides of a page not shown do nothing.
    if (event->spontaneous() || !m_shown) return;
    m_shown = false;
    viewWillDisappear();
}

void TestItemViewController::viewWillAppear()
{
    AppDelegate &d = AppDelegate::shared();
    // The page selects its own row before any reset.
    d.setSelectedRowAndPost(CheckKey());
    // The flag keeps the filter from being installed twice and also gates its work in eventFilter.
    if (!m_monitorInstalled) {
        qApp->installEventFilter(this);
        m_monitorInstalled = true;
    }
    m_scrollX = 0.0;
    // m_testing is cleared without the stop path, so itemStop does not run for a test left running
    // when the page was hidden.
    resetOnAppear();
    m_testing = false;
    m_startButton->setVisible(true);
    SetStatusForButton(m_startButton, QStringLiteral("Start"));
}

void TestItemViewController::viewDidAppear()
{
    log(m_logName + QLatin1String(" View Did Appear"), LogLevelInfo);
    // observeOnAppear lets a page decline auto-run observation, so auto-run never starts it.
    if (observeOnAppear()) beginObservingRunning();
}

void TestItemViewController::viewWillDisappear()
{
    // The filter goes first, so input during the clean-up cannot restart the count. The page's own
    // timers, its clean-up, its open sheets, observation and the countdown then stop. m_testing is
    // left as it is.
    if (m_monitorInstalled) {
        qApp->removeEventFilter(this);
        m_monitorInstalled = false;
    }
    stopOwnTimers();
    cleanUpOnDisappear();
    Alerts::endSheets(this);
    endObservingRunning();
    stopAutoRun();
}

void TestItemViewController::beginObservingRunning()
{
    // A live connection means the page is already observing; this keeps a second connection from
    // running every start twice.
    if (m_runningConnection) return;
    m_runningConnection = connect(&AutoRunControl::AutoRun(), &AutoRunControl::runningChanged, this,
                                  [this](bool running) { runningChanged(running); });
    runningChanged(AutoRunControl::AutoRun().Running());   // the initial value
}

void TestItemViewController::endObservingRunning()
{
    // Clearing the handle lets beginObservingRunning connect again later.
    if (m_runningConnection) disconnect(m_runningConnection);
    m_runningConnection = {};
}

void TestItemViewController::runningChanged(bool running)
{
    // Only a change to running starts the item, and only when no test runs; a run's end does
    // nothing here.
    if (running && !m_testing) StartButtonPressed();
}

// ------------------------------------------------------------ start, stop, countdown

void TestItemViewController::StartButtonPressed()
{
    // A stop reloads the count before itemStop, then shows the status read from the row.
    if (m_testing) {
        m_testing = false;
        stopAutoRun();
        itemStop();
        SetStatusForButton(m_startButton, stopStatus());
        return;
    }
    // The box is reset to not tested before the start, so the row reads undone until a result
    // arrives.
    TableViewController::NotTestedBox(m_itemKey);
    m_testing = true;
    SetStatusForButton(m_startButton, QStringLiteral("Testing"));
    // The countdown loads before itemStart, and the start hook comes last.
    startAutoRun();
    itemStart();
    runStartHook();
}

void TestItemViewController::runStartHook()
{
    if (!g_startHook) return;
    // The hook is posted to the next event-loop turn. The QPointer lets it be skipped for a page
    // deleted before then, and the hook is checked again in case it was cleared in the meantime.
    QPointer<TestItemViewController> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && g_startHook) g_startHook(*self);
    });
}

QString TestItemViewController::stopStatus() const
{
    // The row's numeric status picks the button text, and any value not listed shows Start.
    switch (AppDelegate::shared().rowStatus(CheckKey())) {
    case 1: return QStringLiteral("Passed");
    case 0: return QStringLiteral("Failed");
    case -2: return QStringLiteral("NotAvailable");
    default: return QStringLiteral("Start");
    }
}

void TestItemViewController::showStatusFromRow(const QString &fallback)
{
    const QString s = stopStatus();
    // When the row reads Start, the caller's fallback is shown instead; any other status shows as
    // read.
    SetStatusForButton(m_startButton, s == QLatin1String("Start") ? fallback : s);
}

void TestItemViewController::startAutoRun()
{
    m_timer.stop();
    setCurrSecond(countdownStart());
    m_timer.setInterval(g_tickMs > 0 ? g_tickMs : 1000);
    // A page that is hidden when started keeps the loaded count but does not tick.
    if (m_shown) m_timer.start();   // timers run only while the page is shown
}

void TestItemViewController::stopAutoRun()
{
    m_timer.stop();
    // A stop reloads the full count, so the label never stays at the value it reached.
    setCurrSecond(countdownStart());
}

void TestItemViewController::timerFired()
{
    // A count of 2 shows 1, then 0, and the next tick times out. A negative count matches neither
    // branch, so it never times out while the timer keeps firing.
    if (m_currSecond > 0) {
        setCurrSecond(m_currSecond - 1);
    } else if (m_currSecond == 0) {
        // The timer stops and the count reloads before timeOut, so the fail path starts from an
        // idle countdown.
        m_timer.stop();
        setCurrSecond(countdownStart());
        timeOut();
    }
}

// A time-out is handled exactly as a press of Fail.
void TestItemViewController::timeOut() { FailButtonPressed(); }

// Only the stored count is reset; the label shows it after the next tick.
void TestItemViewController::restartCountdown() { m_currSecond = countdownStart(); }

// ------------------------------------------------------------ results and hand-over

bool TestItemViewController::handOverAfterPass() const
{
    // A pass hands over only when the row status is 1, the value stopStatus shows as Passed, and
    // auto-run runs.
    return AppDelegate::shared().rowStatus(CheckKey()) == 1 && AutoRunControl::AutoRun().Running();
}

bool TestItemViewController::handOverAfterFail() const { return AutoRunControl::AutoRun().Running(); }

void TestItemViewController::DoneButtonPressed()
{
    // A pass logs before ticking its box, while a fail marks its box before logging.
    log(m_logName + QLatin1String(" Done"), LogLevelInfo);
    TableViewController::checkbox(m_itemKey);
    stopAutoRun();
    // When a test runs, it stops through the start button, so the button shows the row's new
    // status.
    if (m_testing) StartButtonPressed();
    if (handOverAfterPass()) {
        // The page's own timers stop before the queued hand-over, so none of them fires on a page
        // that is leaving.
        stopOwnTimers();
        queueHandOver();
    }
}

void TestItemViewController::FailButtonPressed()
{
    TableViewController::failbox(m_itemKey);
    log(m_logName + QLatin1String(" Failed"), LogLevelInfo);
    stopAutoRun();
    if (m_testing) StartButtonPressed();
    if (handOverAfterFail()) {
        stopOwnTimers();
        queueHandOver();
    }
}

int TestItemViewController::nextRow() const
{
    const int row = CheckKey();
    // A row of 5 gives a next row of 7; a negative row gives -1, and no hand-over follows.
    return row < 0 ? -1 : row + 2;   // a page without a row has no next row
}

void TestItemViewController::queueHandOver()
{
    const int next = nextRow();
    if (next < 0) return;
    // The selection is posted with qApp as context, so it still happens if the page is deleted
    // first.
    QTimer::singleShot(0, qApp, [next] { AppDelegate::shared().setSelectedRowAndPost(next); });
}

// ------------------------------------------------------------ status button

void TestItemViewController::SetStatusForButton(QPushButton *button, const QString &status)
{
    const auto &table = statusTable();
    auto it = table.constFind(status);
    // An unknown status or a null button leaves the button as it was.
    if (!button || it == table.constEnd()) return;
    button->setText(Localized::text(QString::fromLatin1(it->title)));
    button->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: white; font-weight: bold;"
                                         " font-size: 30pt; border: none; border-radius: 3px; padding: 6px 24px; }")
                              .arg(it->colour.name()));
    // Only the start button's status is kept in m_status; any other button holds its status in a
    // dynamic property.
    if (button == m_startButton) m_status = status;
    else button->setProperty("status", status);
}

// ------------------------------------------------------------ input

bool TestItemViewController::eventFilter(QObject *watched, QEvent *event)
{
    // While installed, the filter sees events for every object in the application; it consumes
    // none, because each event passes on to QWidget's filter.
    if (m_monitorInstalled) {
        unsigned bit = 0;
        switch (event->type()) {
        case QEvent::KeyPress:
            // A modifier press counts as a flags change and any other press as a key down; a
            // release counts only for modifiers.
            bit = isModifierKey(static_cast<QKeyEvent *>(event)->key()) ? FlagsChangedMask : KeyDownMask;
            break;
        case QEvent::KeyRelease:
            bit = isModifierKey(static_cast<QKeyEvent *>(event)->key()) ? unsigned(FlagsChangedMask) : 0u;
            break;
        case QEvent::MouseButtonPress:
            // Only a left click counts; other buttons give no bit.
            bit = static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton ? unsigned(LeftMouseDownMask) : 0u;
            break;
        case QEvent::MouseMove:
        case QEvent::HoverMove:
            bit = MouseMovedMask;
            break;
        default:
            break;
        }
        // An event restarts the count only when its bit is in the page's monitorMask().
        if (bit & monitorMask()) restartCountdown();
    }
    return QWidget::eventFilter(watched, event);
}

void TestItemViewController::scrollWheel(double deltaX) { m_scrollX += deltaX; }
void TestItemViewController::touchesBegan() { m_scrollX = 0.0; }

void TestItemViewController::touchesEnded()
{
    // The horizontal total is read and cleared. Beyond -500 the next row follows; beyond +500 the
    // tab for two rows before the page's own row is posted, or -1 for a page without a row.
    const double x = m_scrollX;
    m_scrollX = 0.0;
    const Swipe mode = swipeMode();
    if (x < -500.0 && (mode == Swipe::NextAndBack || mode == Swipe::NextOnly)) {
        queueHandOver();
    } else if (x > 500.0 && (mode == Swipe::NextAndBack || mode == Swipe::BackOnly)) {
        const int row = CheckKey();
        AppDelegate::shared().setTabNumberAndPost(row < 0 ? -1 : TabViewController::getTabNumWithTableRowNew(row - 2));
    }
}

void TestItemViewController::wheelEvent(QWheelEvent *event)
{
    // Trackpad scrolls arrive in phases: begin and end stand for the touches.
    if (event->phase() == Qt::ScrollBegin) touchesBegan();
    // A trackpad's pixel delta is used when present; otherwise the wheel's angle delta is.
    const double dx = event->pixelDelta().isNull() ? event->angleDelta().x() : event->pixelDelta().x();
    scrollWheel(dx);
    if (event->phase() == Qt::ScrollEnd) touchesEnded();
    event->accept();
}

bool TestItemViewController::event(QEvent *event)
{
    // TouchBegin is accepted so that the rest of the touch sequence reaches this widget; both
    // touch events are consumed here.
    if (event->type() == QEvent::TouchBegin) {
        touchesBegan();
        event->accept();
        return true;
    }
    if (event->type() == QEvent::TouchEnd) {
        touchesEnded();
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

// ------------------------------------------------------------ test hooks

void TestItemViewController::setTickIntervalForTesting(int ms) { g_tickMs = ms; }

void TestItemViewController::setStartHookForTesting(std::function<void(TestItemViewController &)> hook)
{
    // The hook applies to every page and is replaced as a whole; an empty function turns it off.
    g_startHook = std::move(hook);
}
