/*
 * Builds the shared page for the left and right click items: a large centred label, session hooks
 * that start and stop the platform's input events for this item, and links that pass platform
 * mouse-downs and scrolls into the page while it is visible. Each click, from the platform signal
 * or from mousePressEvent, ends in clicked(). There ClickRule decides from the button, the testing
 * flag and the row status whether the session passes. The label highlight flips on each pass and
 * is cleared on a fail.
 */
#include "tests/input/ClickViewController.h"
#include "core/base/Localized.h"
#include "platform/Platform.h"
#include "platform/InputEvents.h"
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

ItemSpec ClickViewController::clickSpec(const QString &key, const QString &name)
{
    // The time-out fails the row without ending the run (a later click still
    // passes); the operator's Fail control does not hand over.
    return {.keys = {key},
            .logName = name,
            .titleKey = name,
            .afterFail = HandOver::Never,
            .afterTimeOut = HandOver::WhenRunning,
            .timeOut = TimeOutAction::ReportFailure,
            .swipe = Swipe::NextOnly,
            .stopStatus = StopStatus::FromRowNoNotAvailable};
}

ClickViewController::ClickViewController(const ItemSpec &spec, MouseButton button, const QString &labelObjectName,
                                         QWidget *parent)
    : ItemPage(spec, parent),
      m_rule(button)
{
    auto *layout = new QVBoxLayout(contentArea());
    // The label text key is the title key with "_Label" appended, so a title key X looks up
    // "X_Label".
    m_label = new QLabel(Localized::text(spec.titleKey + QLatin1String("_Label")), contentArea());
    m_label->setObjectName(labelObjectName);
    m_label->setAlignment(Qt::AlignCenter);
    QFont f = m_label->font();
    f.setPointSize(30);
    m_label->setFont(f);
    layout->addWidget(m_label, 1);

    // Start clears the highlight before the item's own startItem runs, then asks the platform for
    // operator input for this item; stop and stopOwnTimers both end that request.
    session().setHooks({.start =
                            [this] {
                                setOrange(false);
                                startItem();
                                Platform::inputEvents().operatorStarts(itemKey());
                            },
                        .stop = [this] { Platform::inputEvents().operatorStops(itemKey()); },
                        .reset =
                            [this] {
                                setOrange(false);
                                resetItem();
                            },
                        .stopOwnTimers = [this] { Platform::inputEvents().operatorStops(itemKey()); }});
    // A pass flips the highlight rather than setting it, so a second pass turns it off again; a
    // fail only clears it.
    connect(&session(), &ItemSession::concluded, this, [this](ItemVerdict v) {
        if (v == ItemVerdict::Pass) setOrange(!m_orange);
        else if (v == ItemVerdict::Fail && m_orange) setOrange(false);
    });
    // Only a visible page reacts, so hidden click pages ignore clicks meant for another page.
    connect(&Platform::inputEvents(), &InputEvents::mouseDown, this, [this](MouseButton b) {
        if (isVisible()) clicked(b);
    });
    // Began opens the touch before its delta is counted, and Ended closes it only after the last
    // delta has been added.
    connect(&Platform::inputEvents(), &InputEvents::scrolled, this, [this](double dx, ScrollPhase phase) {
        if (!isVisible()) return;
        if (phase == ScrollPhase::Began) touchesBegan();
        scrollWheel(dx);
        if (phase == ScrollPhase::Ended) touchesEnded();
    });
}

void ClickViewController::setOrange(bool on)
{
    m_orange = on;
    // An empty style sheet returns the label to its default colour.
    m_label->setStyleSheet(on ? QStringLiteral("color: #ff9500;") : QString());
}

void ClickViewController::mousePressEvent(QMouseEvent *event)
{
    // Clicks that no child consumed (the Start button takes its own).
    const MouseButton b = event->button() == Qt::LeftButton    ? MouseButton::Left
                          : event->button() == Qt::RightButton ? MouseButton::Right
                                                               : MouseButton::Other;
    clicked(b);
    // Accepting the event keeps the press from travelling on to parent widgets.
    event->accept();
}

void ClickViewController::clicked(MouseButton button)
{
    // The rule gets the row status as a number; the session passes only when the rule returns
    // true.
    if (m_rule.click(button, testing(), toNumber(session().port().rowStatus()))) session().pass();
}
