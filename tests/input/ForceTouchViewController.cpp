/*
 * Builds the force-touch page: a hidden message label and LevelBars bar labels that show pressure.
 * The bars are refreshed by a 50 ms tick source from the page's clock rather than on each event.
 * Start reads the machine info map. When the FORCE_TOUCH flag is set, it shows the instruction
 * sheet, opens a new monitoring run and asks the platform for input; otherwise it marks the item
 * not available and posts "arrayUpdated". While monitoring, pressure events feed ForceTouchSlots,
 * and the session passes when the slots report done and the row does not already read Passed.
 */
#include "tests/input/ForceTouchViewController.h"
#include "core/base/Alerts.h"
#include "core/base/AppDelegate.h"
#include "core/base/Localized.h"
#include "core/base/NotificationCenter.h"
#include "platform/Platform.h"
#include "platform/InputEvents.h"
#include "tests/common/ItemPageRegistry.h"
#include "tests/input/InputTrace.h"
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QVBoxLayout>

ITEM_PAGE(ForceTouchViewController, 170)

ItemSpec ForceTouchViewController::itemSpec()
{
    // Not available hands over at once: an automatic run does not wait for
    // the operator to close the not-supported sheet. A time-out on a row that
    // reads not available fails nothing.
    return {.keys = {QStringLiteral("ForceTouch")},
            .logName = QStringLiteral("Force Touch"),
            .titleKey = QStringLiteral("Force Touch"),
            .timeOutWhenNotAvailable = NotAvailableTimeOut::ShowNextWhenRunning};
}

ForceTouchViewController::ForceTouchViewController(QWidget *parent) : ItemPage(itemSpec(), parent)
{
    auto *layout = new QVBoxLayout(contentArea());
    m_message = new QLabel(contentArea());
    m_message->setObjectName(QStringLiteral("tfForceTouchPressure"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->hide();
    layout->addWidget(m_message);
    auto *bars = new QHBoxLayout();
    bars->setSpacing(2);
    for (int i = 0; i < LevelBars; ++i) {
        auto *bar = new QLabel(contentArea());
        bar->setFixedSize(10, 60);
        // The bars start in the same style that setPressureImage uses for an unlit bar.
        bar->setStyleSheet(QStringLiteral("background: white; border: 1px solid #ccc;"));
        bars->addWidget(bar);
        m_levelArray << bar;
    }
    layout->addStretch(1);
    layout->addLayout(bars);
    layout->addStretch(1);
    // The bars follow the last pressure on their own beat, not per event.
    m_metesTimer = makeTicks(50);

    session().setHooks({.start = [this] { start(); },
                        .reset =
                            [this] {
                                m_message->hide();
                                m_slots.reset();
                                // Reset hides the message, clears the slots and starts the bar
                                // beat; starting it again while it runs restarts its phase.
                                m_metesTimer->start([this] { setPressureImage(); });
                            },
                        .stopOwnTimers = [this] { stopMonitor(); }});
    connect(&Platform::inputEvents(), &InputEvents::pressureChanged, this, [this](float p) { pressureEvent(p); });
}

void ForceTouchViewController::setPressureImage()
{
    // Until the first pressure event arrives, the bars keep their current look.
    if (!m_pressure) return;
    const int lit = ForceTouchSlots::barsLit(*m_pressure, int(m_levelArray.size()));
    // Widgets are restyled only when the lit count changes, so a beat with steady pressure touches
    // no widget.
    if (lit == m_barsLit) return;
    m_barsLit = lit;
    // Bars light from the left: with lit 3, indices 0 to 2 take the lit style and the rest stay
    // white.
    for (int k = 0; k < m_levelArray.size(); ++k)
        m_levelArray[k]->setStyleSheet(k < lit ? QStringLiteral("background: #007aff; border: 1px solid #ccc;")
                                               : QStringLiteral("background: white; border: 1px solid #ccc;"));
}

void ForceTouchViewController::stopMonitor()
{
    // Clearing the flag first makes pressureEvent drop any events that arrive afterwards.
    m_monitoring = false;
    Platform::inputEvents().operatorStops(itemKey());
}

void ForceTouchViewController::start()
{
    const QVariantMap &info = AppDelegate::shared().MacBookInfoDict;
    m_message->hide();
    // The whole info map is logged as compact JSON, whichever branch follows.
    inputTrace(
        QStringLiteral("MacBookInfoDict: %1")
            .arg(QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(info)).toJson(QJsonDocument::Compact))));
    if (modelInfoFlag(info, QStringLiteral("FORCE_TOUCH"))) {
        Alerts::beginSheet(this, {Localized::text(QStringLiteral("ALERT_Force_Touch")), QString(), {}, true},
                           [](int) {});
        // A new monitor for this run; the slots of this visit stay.
        stopMonitor();
        m_slots.newRun();
        m_monitoring = true;
        Platform::inputEvents().operatorStarts(itemKey());
        return;
    }
    // The not-available text is shown on the page itself as well as in the sheet, so it stays
    // visible after the sheet closes.
    m_message->setText(Localized::text(QStringLiteral("Force Touch Not Available")));
    m_message->show();
    Alerts::beginSheet(this, {Localized::text(QStringLiteral("ALERT_Force_Touch_Not_Supported")), QString(), {}, true},
                       [](int) {});
    session().notAvailable();
    // The notification is posted only after session().notAvailable() has returned.
    NotificationCenter::defaultCenter().post(QStringLiteral("arrayUpdated"));
}

void ForceTouchViewController::pressureEvent(float pressure)
{
    if (!m_monitoring) return;
    // The latest pressure is stored even when the slots do not pass, so the bars show it at their
    // next beat.
    m_pressure = pressure;
    // The monitor stays until the page is left: pressing on after a failure
    // can still complete the slots and pass.
    if (m_slots.pressure(pressure) && session().port().rowStatus() != ItemStatus::Passed) session().pass();
}
