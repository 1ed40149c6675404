/*
 * Builds the five-finger touch page: two hidden hint labels, a large result label, and session
 * hooks. Start resets FiveFingerRule, shows the hints, opens an alert sheet that hides them when
 * it closes, and asks the platform for operator input for this item. Touch-began events with the
 * current finger positions reach touchesBeganWithEvent only while the page is visible. The rule
 * decides from the finger count and the testing flag; when it says yes, the label is repainted and
 * the session passes. Reset hides the hints and clears the rule.
 */
#include "tests/input/FiveFingerTouchViewController.h"
#include "core/base/Alerts.h"
#include "core/base/Localized.h"
#include "platform/Platform.h"
#include "platform/InputEvents.h"
#include "tests/common/ItemPageRegistry.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

ITEM_PAGE(FiveFingerTouchViewController, 220)

ItemSpec FiveFingerTouchViewController::itemSpec()
{
    return {.keys = {QStringLiteral("FiveFingerTouch")},
            .logName = QStringLiteral("Five Finger Touch"),
            .doneLogName = QStringLiteral("Five-Finger Touch"),
            .titleKey = QStringLiteral("Five Finger Touch"),
            .afterFail = HandOver::Never,
            .afterTimeOut = HandOver::WhenRowReportedAndRunning,
            .swipe = Swipe::None,
            .stopStatus = StopStatus::FromRowNoNotAvailable};
}

FiveFingerTouchViewController::FiveFingerTouchViewController(QWidget *parent) : ItemPage(itemSpec(), parent)
{
    auto *layout = new QVBoxLayout(contentArea());
    auto *pictures = new QHBoxLayout();
    // Each hint is a text label built hidden; only start() shows it, through showPictures(true).
    for (const char *key : {"Five_Finger_Hint_Hand", "TouchPad_Hint_Trackpad"}) {
        auto *pic = new QLabel(Localized::text(QString::fromLatin1(key)), contentArea());
        pic->setAlignment(Qt::AlignCenter);
        pic->setStyleSheet(QStringLiteral("border: 1px dashed #999; padding: 8px;"));
        pic->hide();
        pictures->addWidget(pic);
        m_pictures << pic;
    }
    layout->addLayout(pictures);
    m_label = new QLabel(Localized::text(QStringLiteral("Five_Finger_Label")), contentArea());
    m_label->setObjectName(QStringLiteral("fiveFingerTouchLabel"));
    m_label->setAlignment(Qt::AlignCenter);
    QFont f = m_label->font();
    f.setPointSize(30);
    m_label->setFont(f);
    layout->addWidget(m_label, 1);

    session().setHooks({.start = [this] { start(); },
                        .stop = [this] { Platform::inputEvents().operatorStops(itemKey()); },
                        .reset =
                            [this] {
                                // Reset clears the rule and repaints, so a highlight left from an
                                // earlier visit disappears.
                                showPictures(false);
                                m_rule.startRun();
                                paintLabel();
                            },
                        .stopOwnTimers = [this] { Platform::inputEvents().operatorStops(itemKey()); }});
    connect(&Platform::inputEvents(), &InputEvents::touches, this,
            [this](TouchPhase phase, const QList<QPointF> &touching) {
                // Only the Began phase counts, and the number of positions is the finger count.
                if (phase == TouchPhase::Began && isVisible()) touchesBeganWithEvent(touching);
            });
}

// Both hints are always toggled together, so the first stands for both; the constructor always
// adds two, so first() has an entry.
bool FiveFingerTouchViewController::picturesShown() const { return !m_pictures.first()->isHidden(); }

void FiveFingerTouchViewController::showPictures(bool on)
{
    for (QLabel *p : m_pictures) p->setVisible(on);
}

void FiveFingerTouchViewController::paintLabel()
{
    // The colour follows the rule's state rather than a separate flag, so labelOrange() and the
    // label always agree.
    m_label->setStyleSheet(m_rule.passed() ? QStringLiteral("color: #ff9500;") : QString());
}

void FiveFingerTouchViewController::touchesBeganWithEvent(const QList<QPointF> &touching)
{
    if (!m_rule.touchBegan(int(touching.size()), testing())) return;
    // The label is repainted before session().pass() is called, so it is already highlighted when
    // the pass is reported.
    paintLabel();
    session().pass();
}

void FiveFingerTouchViewController::start()
{
    m_rule.startRun();
    paintLabel();
    showPictures(true);
    // Whatever the response, closing the sheet hides the hints; the int result is ignored.
    Alerts::beginSheet(this, {Localized::text(QStringLiteral("ALERT_Five_Finger")), QString(), {}, true},
                       [this](int) { showPictures(false); });
    Platform::inputEvents().operatorStarts(itemKey());
}
