#include "tests/input/ClickViewController.h"
#include "platform/Platform.h"
#include "core/base/AppDelegate.h"
#include "core/base/AutoRunControl.h"
#include "core/base/Localized.h"
#include "core/base/TableViewController.h"
#include "core/base/ZevLogSender.h"
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

ClickViewController::ClickViewController(MouseButton button, const QString &itemKey, const QString &logName,
                                         const QString &titleKey, const QString &labelObjectName, QWidget *parent)
    : TestItemViewController(itemKey, logName, titleKey, parent), m_rule(button)
{
    auto *layout = new QVBoxLayout(contentArea());
    m_label = new QLabel(Localized::text(titleKey + QLatin1String("_Label")), contentArea());
    m_label->setObjectName(labelObjectName);
    m_label->setAlignment(Qt::AlignCenter);
    QFont f = m_label->font();
    f.setPointSize(30);
    m_label->setFont(f);
    layout->addWidget(m_label, 1);
    connect(&Platform::inputEvents(), &InputEvents::mouseDown, this, [this](MouseButton b) {
        if (isVisible()) clicked(b);
    });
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
    m_label->setStyleSheet(on ? QStringLiteral("color: #ff9500;") : QString());
}

void ClickViewController::resetOnAppear() { setOrange(false); }

void ClickViewController::mousePressEvent(QMouseEvent *event)
{
    // Clicks that no child consumed (the Start button takes its own).
    const MouseButton b = event->button() == Qt::LeftButton ? MouseButton::Left
                          : event->button() == Qt::RightButton ? MouseButton::Right : MouseButton::Other;
    clicked(b);
    event->accept();
}

void ClickViewController::clicked(MouseButton button)
{
    if (m_rule.click(button, testing(), AppDelegate::shared().rowStatus(CheckKey()))) DoneButtonPressed();
}

void ClickViewController::itemStart()
{
    m_rule.startRun();
    setOrange(false);
    Platform::inputEvents().operatorStarts(itemKey());
}

void ClickViewController::itemStop() { Platform::inputEvents().operatorStops(itemKey()); }
void ClickViewController::cleanUpOnDisappear() { Platform::inputEvents().operatorStops(itemKey()); }

void ClickViewController::DoneButtonPressed()
{
    log(logName() + QLatin1String(" Done"), LogLevelInfo);
    TableViewController::checkbox(itemKey());
    setOrange(!m_orange);
    stopAutoRun();
    if (testing()) StartButtonPressed();
    if (handOverAfterPass()) queueHandOver();
}

void ClickViewController::FailButtonPressed(QObject *)
{
    TableViewController::failbox(itemKey());
    log(logName() + QLatin1String(" Failed"), LogLevelInfo);
    stopAutoRun();
    if (m_orange) setOrange(false);
    if (testing()) StartButtonPressed();
}

void ClickViewController::timeOut()
{
    // The row fails; the page keeps its run open, but no later click turns
    // the failure into a pass.
    TableViewController::failbox(itemKey());
    m_rule.timedOut();
    if (AutoRunControl::AutoRun().Running()) queueHandOver();
}
