#include "tests/input/TouchPadViewController.h"
#include "core/base/Alerts.h"
#include "core/base/AppDelegate.h"
#include "core/base/AutoRunControl.h"
#include "core/base/Localized.h"
#include "core/base/NotificationCenter.h"
#include "core/base/TabViewController.h"
#include "core/base/TableViewController.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTouchEvent>
#include <QVBoxLayout>

namespace {
const char *const kIdleStyle = "background-color: #808080; border: 1px solid white;";
const char *const kTouchedStyle = "background-color: #00ff00; border: 1px solid white;";
}

TouchPadViewController::TouchPadViewController(QWidget *parent)
    : TestItemViewController(QStringLiteral("TouchPad"), QStringLiteral("TouchPad"), QStringLiteral("TouchPad"), parent)
{
    auto *layout = new QVBoxLayout(contentArea());
    m_lockHint = new QLabel(Localized::text(QStringLiteral("TouchPad_Lock_Hint")), contentArea());
    m_lockHint->setObjectName(QStringLiteral("LockHintLabel"));
    m_lockHint->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_lockHint);

    auto *pictures = new QHBoxLayout();
    for (const char *key : {"TouchPad_Hint_Trackpad", "TouchPad_Hint_TwoFinger", "TouchPad_Hint_ArrowDown"}) {
        auto *pic = new QLabel(Localized::text(QString::fromLatin1(key)), contentArea());
        pic->setAlignment(Qt::AlignCenter);
        pic->setStyleSheet(QStringLiteral("border: 1px dashed #999; padding: 8px;"));
        pictures->addWidget(pic);
        m_hintPictures << pic;
    }
    layout->addLayout(pictures);

    m_trackingView = new QWidget(contentArea());
    m_trackingView->setObjectName(QStringLiteral("trackingView"));
    m_trackingView->setFixedSize(kColumns * kCellWidth, kRows * kCellHeight);
    m_trackingView->setAttribute(Qt::WA_StyledBackground);
    m_trackingView->setStyleSheet(QStringLiteral("#trackingView { background-color: #8e8e93; }"));
    for (int c = 0; c < kColumns; ++c) {
        for (int r = 0; r < kRows; ++r) {
            auto *cell = new QWidget(m_trackingView);
            cell->setAttribute(Qt::WA_StyledBackground);
            cell->setAttribute(Qt::WA_TransparentForMouseEvents);
            // Row 0 is the bottom row, as on the trackpad.
            cell->setGeometry(kCellWidth * c, kCellHeight * (kRows - 1 - r), kCellWidth, kCellHeight);
            cell->setStyleSheet(QLatin1String(kIdleStyle));
            m_cells[c][r] = cell;
        }
    }
    layout->addWidget(m_trackingView, 0, Qt::AlignHCenter);

    m_nextButton = new QPushButton(Localized::text(QStringLiteral("Next")), contentArea());
    m_nextButton->setObjectName(QStringLiteral("NextButton"));
    layout->addWidget(m_nextButton, 0, Qt::AlignRight);
    connect(m_nextButton, &QPushButton::clicked, this, [this] { NextButtonPressed(); });
    m_lockHint->hide();
    m_nextButton->hide();
    showHintPictures(false);
}

// ------------------------------------------------------------ grid

int TouchPadViewController::cellNumberAt(const QPointF &p)
{
    // Truncation of x * 10 in double precision, halved: the column changes
    // exactly at 0.2, 0.4, 0.6 and 0.8.
    const double fx = p.x() * 10.0, fy = p.y() * 10.0;
    if (!(fx >= 0.0) || !(fy >= 0.0)) return -1;   // negative or NaN: outside
    const int column = int(fx) / 2;
    const int row = int(fy) / 2;
    if (column > 4 || row > 4) return -1;
    return column + 5 * row + 1;
}

bool TouchPadViewController::cellTouched(int column, int row) const
{
    if (column < 0 || column >= kColumns || row < 0 || row >= kRows) return false;
    return m_touched[column][row];
}

void TouchPadViewController::setCellTouched(int column, int row, bool touched)
{
    if (m_touched[column][row] == touched) return;
    m_touched[column][row] = touched;
    m_cells[column][row]->setStyleSheet(QLatin1String(touched ? kTouchedStyle : kIdleStyle));
}

void TouchPadViewController::resetCells()
{
    for (int c = 0; c < kColumns; ++c)
        for (int r = 0; r < kRows; ++r) setCellTouched(c, r, false);
}

void TouchPadViewController::touchesAtNormalizedPositions(const QList<QPointF> &positions, bool beganEvent, int eventType)
{
    if (!testing()) return;
    if (beganEvent && eventType == 31) return;   // a swipe, not a touch
    for (const QPointF &p : positions) {
        if (!testing()) return;   // passed within this event: later touches count nothing
        const int n = cellNumberAt(p);
        if (n < 0) continue;
        const int column = (n - 1) % 5, row = (n - 1) / 5;
        setCellTouched(column, row, true);
        if (!m_areaArray.contains(n)) {
            m_areaArray.append(n);
            if (m_areaArray.size() == kColumns * kRows) DoneButtonPressed();
        }
    }
}

void TouchPadViewController::showHintPictures(bool on)
{
    for (QLabel *pic : m_hintPictures) pic->setVisible(on);
}

bool TouchPadViewController::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate: {
        auto *te = static_cast<QTouchEvent *>(event);
        QList<QPointF> positions;
        for (const QEventPoint &pt : te->points()) {
            if (pt.state() == QEventPoint::Released) continue;
            QPointF n = pt.normalizedPosition();
            if (n.isNull()) {
                const QPointF local = m_trackingView->mapFrom(this, pt.position().toPoint());
                n = QPointF(local.x() / m_trackingView->width(), local.y() / m_trackingView->height());
            }
            positions << QPointF(n.x(), 1.0 - n.y());   // the platform's y grows downwards
        }
        touchesAtNormalizedPositions(positions, event->type() == QEvent::TouchBegin);
        event->accept();
        return true;
    }
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        event->accept();
        return true;
    default:
        return QWidget::event(event);
    }
}

bool TouchPadViewController::eventFilter(QObject *watched, QEvent *event)
{
    // Pointer presses and drags over the grid count as touches where the
    // platform gives no trackpad touches.
    if (watched == m_trackingView &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove)) {
        auto *me = static_cast<QMouseEvent *>(event);
        if (me->buttons() & Qt::LeftButton) {
            const QPointF p = me->position();
            touchesAtNormalizedPositions({QPointF(p.x() / m_trackingView->width(),
                                                  1.0 - p.y() / m_trackingView->height())},
                                         event->type() == QEvent::MouseButtonPress);
        }
    }
    return TestItemViewController::eventFilter(watched, event);
}

// ------------------------------------------------------------ life cycle

QString TouchPadViewController::statusFromRow() const
{
    switch (AppDelegate::shared().rowStatus(CheckKey())) {
    case 1: return QStringLiteral("Passed");
    case 0: return QStringLiteral("Failed");
    default: return QStringLiteral("Start");
    }
}

void TouchPadViewController::viewWillAppear()
{
    TestItemViewController::viewWillAppear();
    m_lockHint->hide();
    m_nextButton->hide();
    showHintPictures(false);
    setTesting(false);
    SetStatusForButton(StartButton(), QStringLiteral("Start"));
}

void TouchPadViewController::viewDidAppear()
{
    beginObservingRunning();
    resetCells();
    log(QStringLiteral("TouchPad View Did Appear"), 1);
}

void TouchPadViewController::viewWillDisappear()
{
    m_hintOpen = false;
    TestItemViewController::viewWillDisappear();
    AppDelegate::shared().LockPanel = 0;
}

void TouchPadViewController::runningChanged(bool running)
{
    if (running) {
        // A run that starts while this page already tests keeps the test going.
        if (!testing() && !m_hintOpen) StartButtonPressed();
    } else {
        stopAutoRun();
    }
}

void TouchPadViewController::StartButtonPressed()
{
    AppDelegate &d = AppDelegate::shared();
    if (testing()) {
        d.LockPanel = 0;
        m_lockHint->hide();
        m_nextButton->hide();
        m_areaArray.clear();
        setTesting(false);
        stopAutoRun();
        SetStatusForButton(StartButton(), statusFromRow());
        return;
    }
    resetCells();
    m_areaArray.clear();
    d.LockPanel = 1;
    m_lockHint->show();
    m_nextButton->show();
    TableViewController::NotTestedBox(itemKey());
    SetStatusForButton(StartButton(), QStringLiteral("Testing"));
    startAutoRun();
    showHintPictures(true);
    AlertSpec hint;
    hint.message = Localized::text(QStringLiteral("ALERT_Touchpad_Hint"));
    m_hintOpen = true;
    QPointer<TouchPadViewController> self(this);
    Alerts::beginSheet(this, hint, [self](int) {
        if (!self) return;
        self->m_hintOpen = false;
        self->showHintPictures(false);
        self->setTesting(true);
    });
    runStartHook();
}

void TouchPadViewController::startAutoRun()
{
    TestItemViewController::startAutoRun();
    SetStatusForButton(StartButton(), QStringLiteral("Testing"));
}

void TouchPadViewController::stopAutoRun()
{
    TestItemViewController::stopAutoRun();
    SetStatusForButton(StartButton(), statusFromRow());
}

void TouchPadViewController::handOverToNext()
{
    // The page is leaving: the list must be free to follow the hand-over.
    AppDelegate::shared().LockPanel = 0;
    queueHandOver();
}

void TouchPadViewController::DoneButtonPressed()
{
    log(QStringLiteral("Touchpad Done"), 1);
    TableViewController::checkbox(itemKey());
    stopAutoRun();
    if (testing()) StartButtonPressed();
    if (AppDelegate::shared().rowStatus(CheckKey()) == 1) {
        m_lockHint->hide();
        if (AutoRunControl::AutoRun().Running()) handOverToNext();
    }
}

void TouchPadViewController::FailButtonPressed()
{
    TableViewController::failbox(itemKey());
    log(QStringLiteral("TouchPad Failed"), 1);
    if (testing()) StartButtonPressed();
    stopAutoRun();
}

void TouchPadViewController::timerFired()
{
    if (currSecond() > 0) {
        TestItemViewController::timerFired();
        return;
    }
    if (currSecond() < 0) return;
    TestItemViewController::timerFired();   // stops the timer, reloads the count, FailButtonPressed
    if (AppDelegate::shared().rowStatus(CheckKey()) != -1 && AutoRunControl::AutoRun().Running()) handOverToNext();
}

void TouchPadViewController::NextButtonPressed()
{
    const int row = CheckKey();
    AppDelegate::shared().setTabNumberAndPost(row < 0 ? -1 : TabViewController::getTabNumWithTableRowNew(row + 2));
}
