/*
 * Runs the trackpad page. It holds a lock hint, three hint pictures, a 5 x 5 grid of coloured
 * cells and a Next button. A start resets the grid and opens a hint sheet; closing the sheet hides
 * the pictures and begins testing. Touch events and left-button pointer presses or drags become
 * normalized, lower-left-origin positions for TouchPadGrid. Cells are repainted after each event,
 * and the 25th distinct cell concludes the item through DoneButtonPressed.
 */
#include "tests/input/TouchPadViewController.h"
#include "core/base/Alerts.h"
#include "core/base/Localized.h"
#include "tests/common/ItemPageRegistry.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTouchEvent>
#include <QVBoxLayout>

ITEM_PAGE(TouchPadViewController, 20)

namespace {
// Grey marks an untouched cell and green a touched one; renderCells switches between the two.
const char *const kIdleStyle = "background-color: #808080; border: 1px solid white;";
const char *const kTouchedStyle = "background-color: #00ff00; border: 1px solid white;";
}

ItemSpec TouchPadViewController::itemSpec()
{
    // testingBeginsLater pairs with the beginTesting call made when the hint sheet closes.
    return {.keys = {QStringLiteral("TouchPad")},
            .logName = QStringLiteral("TouchPad"),
            .doneLogName = QStringLiteral("Touchpad"),
            .titleKey = QStringLiteral("TouchPad"),
            .afterFail = HandOver::Never,
            .afterTimeOut = HandOver::WhenRowReportedAndRunning,
            .swipe = Swipe::None,
            .stopStatus = StopStatus::FromRowNoNotAvailable,
            .statusFollowsCountdown = true,
            .monitorMask = KeyDownMask | FlagsChangedMask | LeftMouseDownMask | MouseMovedMask,
            .stopCountdownWhenRunEnds = true,
            .locksPanel = true,
            .testingBeginsLater = true};
}

TouchPadViewController::TouchPadViewController(QWidget *parent) : ItemPage(itemSpec(), parent)
{
    auto *layout = new QVBoxLayout(contentArea());
    // Shown while a run is under way, and hidden for good once a pass leaves the row Passed.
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
        // Kept together so showHintPictures can toggle all three at once.
        m_hintPictures << pic;
    }
    layout->addLayout(pictures);

    m_trackingView = new QWidget(contentArea());
    m_trackingView->setObjectName(QStringLiteral("trackingView"));
    // The view is 5 x 72 = 360 wide and 5 x 48 = 240 high.
    m_trackingView->setFixedSize(TouchPadGrid::kColumns * kCellWidth, TouchPadGrid::kRows * kCellHeight);
    m_trackingView->setAttribute(Qt::WA_StyledBackground);
    m_trackingView->setStyleSheet(QStringLiteral("#trackingView { background-color: #8e8e93; }"));
    for (int c = 0; c < TouchPadGrid::kColumns; ++c) {
        for (int r = 0; r < TouchPadGrid::kRows; ++r) {
            auto *cell = new QWidget(m_trackingView);
            cell->setAttribute(Qt::WA_StyledBackground);
            // The cells let pointer events through, so presses and moves land on m_trackingView,
            // the widget eventFilter checks for.
            cell->setAttribute(Qt::WA_TransparentForMouseEvents);
            // Row 0 is the bottom row, as on the trackpad.
            cell->setGeometry(kCellWidth * c, kCellHeight * (TouchPadGrid::kRows - 1 - r), kCellWidth, kCellHeight);
            cell->setStyleSheet(QLatin1String(kIdleStyle));
            m_cells[c][r] = cell;
        }
    }
    layout->addWidget(m_trackingView, 0, Qt::AlignHCenter);

    m_nextButton = new QPushButton(Localized::text(QStringLiteral("Next")), contentArea());
    m_nextButton->setObjectName(QStringLiteral("NextButton"));
    layout->addWidget(m_nextButton, 0, Qt::AlignRight);
    connect(m_nextButton, &QPushButton::clicked, this, [this] { NextButtonPressed(); });

    // A stop clears the count but keeps the cells' colours, while a reset clears both and
    // repaints.
    session().setHooks({.start = [this] { start(); },
                        .stop =
                            [this] {
                                showRunControls(false);
                                m_grid.clearCount();
                            },
                        .reset =
                            [this] {
                                showRunControls(false);
                                showHintPictures(false);
                                m_grid.reset();
                                renderCells();
                            }});
    connect(&session(), &ItemSession::concluded, this, [this](ItemVerdict v) {
        // Only a pass with the row reported Passed hides the lock hint.
        if (v == ItemVerdict::Pass && session().port().rowStatus() == ItemStatus::Passed) m_lockHint->hide();
    });
    showRunControls(false);
    showHintPictures(false);
}

// A run shows the hint sheet first; touches count once it is closed.
void TouchPadViewController::start()
{
    // The grid is cleared and repainted before the sheet opens, so the previous run's colours go.
    m_grid.reset();
    renderCells();
    showRunControls(true);
    showHintPictures(true);
    AlertSpec hint;
    hint.message = Localized::text(QStringLiteral("ALERT_Touchpad_Hint"));
    QPointer<TouchPadViewController> self(this);
    // The QPointer makes a sheet that closes after the page is gone do nothing.
    Alerts::beginSheet(this, hint, [self](int) {
        if (!self) return;
        self->showHintPictures(false);
        self->session().beginTesting();
    });
}

void TouchPadViewController::touchesAtNormalizedPositions(const QList<QPointF> &positions, bool beganEvent,
                                                          int eventType)
{
    // Before the sheet is closed the item is not testing, and touches are dropped without marking
    // cells.
    if (!testing()) return;
    const ItemVerdict verdict = m_grid.touch(positions, beganEvent, eventType);
    renderCells();
    // A pass concludes through DoneButtonPressed, after the last cell is painted.
    if (verdict == ItemVerdict::Pass) DoneButtonPressed();
}

void TouchPadViewController::renderCells()
{
    for (int c = 0; c < TouchPadGrid::kColumns; ++c)
        for (int r = 0; r < TouchPadGrid::kRows; ++r) {
            const bool touched = m_grid.cellTouched(c, r);
            // The cached property avoids restyling unchanged cells. A new cell reads false, which
            // matches the idle style it was given.
            if (m_cells[c][r]->property("touched").toBool() == touched) continue;
            m_cells[c][r]->setProperty("touched", touched);
            m_cells[c][r]->setStyleSheet(QLatin1String(touched ? kTouchedStyle : kIdleStyle));
        }
}

void TouchPadViewController::showRunControls(bool on)
{
    m_lockHint->setVisible(on);
    m_nextButton->setVisible(on);
}

void TouchPadViewController::showHintPictures(bool on)
{
    for (QLabel *pic : m_hintPictures) pic->setVisible(on);
}

// ------------------------------------------------------------ input

bool TouchPadViewController::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate: {
        auto *te = static_cast<QTouchEvent *>(event);
        QList<QPointF> positions;
        for (const QEventPoint &pt : te->points()) {
            // Released points are left out, so a lifted finger marks no cell.
            if (pt.state() == QEventPoint::Released) continue;
            QPointF n = pt.normalizedPosition();
            // A null position, which includes an exact (0, 0), is worked out from the point's
            // place over the tracking view.
            if (n.isNull()) {
                const QPointF local = m_trackingView->mapFrom(this, pt.position().toPoint());
                // For example, a local point (180, 120) on the 360 x 240 view gives (0.5, 0.5).
                n = QPointF(local.x() / m_trackingView->width(), local.y() / m_trackingView->height());
            }
            positions << QPointF(n.x(), 1.0 - n.y());   // the platform's y grows downwards
        }
        // The event type stays 0, so the grid's swipe rule never drops these touches.
        touchesAtNormalizedPositions(positions, event->type() == QEvent::TouchBegin);
        event->accept();
        return true;
    }
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        event->accept();   // the grid's touches, never a swipe
        return true;
    // All other events take QWidget's default handling.
    default: return QWidget::event(event);
    }
}

bool TouchPadViewController::eventFilter(QObject *watched, QEvent *event)
{
    // Pointer presses and drags over the grid count as touches where the
    // platform gives no trackpad touches.
    if (watched == m_trackingView
        && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove)) {
        auto *me = static_cast<QMouseEvent *>(event);
        // Only presses or drags with the left button held count; plain hover moves mark nothing.
        if (me->buttons() & Qt::LeftButton) {
            const QPointF p = me->position();
            touchesAtNormalizedPositions(
                {QPointF(p.x() / m_trackingView->width(), 1.0 - p.y() / m_trackingView->height())},
                event->type() == QEvent::MouseButtonPress);
        }
    }
    // The event is still passed on, so pointer handling continues after the touch is counted.
    return ItemPage::eventFilter(watched, event);
}
