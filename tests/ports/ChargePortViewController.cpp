/*
 * Runs the charge port item. Starting shows a sheet; only the first button on a page that is still
 * visible restarts the countdown, tells the input events that the operator acts, and starts a 300
 * ms tick. Each tick reads the power sources, passes them to ChargePortCheck::poll and shows the
 * returned label. On a Pass it sends the adapter details, when present, as the exam log and then
 * completes the item. Stop and stopOwnTimers end the tick and tell the input events that the
 * operator stopped; reset only clears the label.
 */
#include "tests/ports/ChargePortViewController.h"
#include "platform/InputEvents.h"
#include "platform/Platform.h"
#include "platform/PowerSources.h"
#include "tests/common/ItemPageRegistry.h"
#include "tests/ports/ChargePortCheck.h"
#include "tests/ports/PortsCommon.h"
#include "tests/power_display/ExamUploads.h"
#include <QLabel>
#include <QVBoxLayout>

ITEM_PAGE(ChargePortViewController, 260)

ItemSpec ChargePortViewController::itemSpec()
{
    return {.keys = {QStringLiteral("ChargePort")},
            .logName = QStringLiteral("Charge Port"),
            .titleKey = QStringLiteral("Charge Port"),
            .swipe = Swipe::BackOnly};
}

ChargePortViewController::ChargePortViewController(QWidget *parent)
    : ItemPage(itemSpec(), parent),
      m_ticks(makeTicks(300))
{
    auto *layout = new QVBoxLayout(contentArea());
    m_status = new QLabel(contentArea());
    m_status->setObjectName(QStringLiteral("ChargePortStatusLabel"));
    m_status->setAlignment(Qt::AlignCenter);
    m_status->setWordWrap(true);
    QFont f = m_status->font();
    f.setPointSize(f.pointSize() + 6);
    m_status->setFont(f);
    layout->addStretch(1);
    layout->addWidget(m_status);
    layout->addStretch(1);

    session().setHooks({
        .start =
            [this] {
                m_status->clear();
                // The poll starts only from the operator's answer: a sheet
                // ended because the page went away starts nothing.
                Ports::sheet(this, QStringLiteral("ALERT_Charge_Port"), [this](int answer) {
                    if (answer != Alerts::FirstButton || !isVisible()) return;
                    session().restartCount();
                    // The operator plugs the adapter in from here.
                    Platform::inputEvents().operatorStarts(itemKey());
                    startPoll();
                });
            },
        .stop =
            [this] {
                m_ticks->stop();
                Platform::inputEvents().operatorStops(itemKey());
            },
        .reset = [this] { m_status->clear(); },
        .stopOwnTimers =
            [this] {
                m_ticks->stop();
                m_status->clear();
                Platform::inputEvents().operatorStops(itemKey());
            },
    });
}

// Stops the tick so its callback never runs on a destroyed page.
ChargePortViewController::~ChargePortViewController() { m_ticks->stop(); }

void ChargePortViewController::startPoll()
{
    // Stopping before starting keeps a second answer from adding a second callback.
    m_ticks->stop();   // one poll at a time
    m_ticks->start([this] { getChargeInfo(); });
}

void ChargePortViewController::getChargeInfo()
{
    PowerSources *sources = Platform::find<PowerSources>();
    // Without power sources this tick only logs a warning, and the tick keeps running, so the
    // warning repeats on each tick.
    if (!sources) {
        Ports::log(QStringLiteral("Power sources unavailable"), LogLevelWarning);
        return;
    }
    const std::optional<QVariantMap> details = sources->externalPowerAdapterDetails();
    const ChargePortCheck::Poll p = ChargePortCheck::poll(sources->timeRemainingEstimate(), details, testing());
    // poll returns a null label while not testing; returning here keeps that label from blanking
    // the text on screen.
    if (!testing()) return;
    m_status->setText(p.label);
    // Anything short of a pass leaves the tick polling for the next reading.
    if (p.verdict != ItemVerdict::Pass) return;
    if (p.examLogDetails)
        ExamUploads::sendExamLog(itemKey(), QStringLiteral("Charge Port"), QStringLiteral("Charge_Status"), 1,
                                 *p.examLogDetails);
    // The exam log is sent before the item is completed, so the adapter description goes out with
    // the pass.
    DoneButtonPressed();
}
