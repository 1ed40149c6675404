/*
 * Runs the fan item page. A FanMeasurement built with the model's target drives a FanPanel, and a
 * one-second tick refreshes it and asks for a verdict while the item is testing and its row is
 * still NotDone. Start shows the hint and arms the measurement; stop and stopOwnTimers disarm it.
 * Each reset starts a new showing and restarts the tick. A pass or fail concluded by the session
 * uploads the exam log with 1 or 0. A guard stops the test and uploads -1 once its alert is
 * answered.
 */
#include "tests/power_display/FanViewController.h"
#include "core/base/Alerts.h"
#include "core/base/AppDelegate.h"
#include "core/base/Localized.h"
#include "hardware/getInfo.h"
#include "tests/common/ItemPageRegistry.h"
#include "tests/power_display/ExamUploads.h"
#include "tests/power_display/LoadPanels.h"
#include <QLabel>
#include <QVBoxLayout>

ITEM_PAGE(FanViewController, 130)

ItemSpec FanViewController::itemSpec()
{
    return {.keys = {QStringLiteral("Fan")},
            .logName = QStringLiteral("Fan"),
            .titleKey = QStringLiteral("Fan"),
            .countdownSeconds = 300,
            .afterPass = HandOver::WhenRowReportedAndRunning,
            .afterFail = HandOver::WhenRowReportedAndRunning,
            .statusFollowsCountdown = true};
}

namespace {
double target()
{
    const AppDelegate &d = AppDelegate::shared();
    // Without device info the model is empty, so the exam configuration or the default of 3
    // decides the target.
    return FanCheck::targetFor(d.deviceInfo ? d.deviceInfo->sysModelID() : QString(), d.ExamConfigDict);
}
}   // namespace

FanViewController::FanViewController(QWidget *parent)
    : ItemPage(itemSpec(), parent),
      m_measurement(std::make_unique<FanMeasurement>(target())),
      m_ticks(makeTicks(1000))
{
    auto *layout = new QVBoxLayout(contentArea());
    m_hint = new QLabel(Localized::text(QStringLiteral("Fan_Testing_Hint")), contentArea());
    m_hint->setObjectName(QStringLiteral("FanTestingHint"));
    m_hint->setWordWrap(true);
    m_hint->hide();
    layout->addWidget(m_hint);
    m_panel = new FanPanel(m_measurement.get(), contentArea());
    layout->addWidget(m_panel, 1);

    session().setHooks({
        .start =
            [this] {
                m_hint->show();
                m_startGuard = true;   // a guard inside the start comes from the start value
                m_measurement->start();
                // Cleared straight after, so a guard from a later refresh gets the
                // high-temperature title.
                m_startGuard = false;
            },
        .stop =
            [this] {
                m_hint->hide();
                m_measurement->stop();
            },
        .reset =
            [this] {
                m_measurement->appear();
                // The tick restarts on each reset; stopOwnTimers and the destructor stop it.
                m_ticks->start([this] { updateInfo(); });
            },
        .stopOwnTimers =
            [this] {
                m_ticks->stop();
                m_measurement->stop();
            },
    });
    connect(&session(), &ItemSession::concluded, this, [this](ItemVerdict v) {
        // Only pass and fail upload here; the guard sends its own -1.
        if (v == ItemVerdict::Pass) upload(1);
        else if (v == ItemVerdict::Fail) upload(0);
    });
    // The flag is read when the signal arrives, which tells a guard fired inside start() apart
    // from one fired in a later refresh.
    connect(m_measurement.get(), &FanMeasurement::guardFired, this, [this] { onGuard(m_startGuard); });
}

FanViewController::~FanViewController() { m_ticks->stop(); }

void FanViewController::updateInfo()
{
    m_measurement->refresh();
    // The refresh runs even while not testing, so the panel stays current; a verdict is asked for
    // only while testing with the row unjudged.
    if (!session().testing() || session().port().rowStatus() != ItemStatus::NotDone) return;
    switch (m_measurement->check()) {
    case ItemVerdict::Pass: session().pass(); break;
    case ItemVerdict::NotAvailable:
        // A machine reporting no fans is marked not available and told so; the sheet's answer does
        // nothing.
        session().notAvailable();
        Alerts::beginSheet(this, {Localized::text(QStringLiteral("ALERT_No_Fan_Alert_Title")), {}, {}, true},
                           [](int) {});
        break;
    default: break;
    }
}

void FanViewController::onGuard(bool atStart)
{
    // The fans already run fast: the test ends here without a result; the
    // alert's end sends the log that says so and shows the next item.
    if (session().testing()) session().toggle();
    // A guard from the start value means the fans were already fast; a guard from a later reading
    // is shown as high temperature.
    const QString title =
        atStart ? QStringLiteral("ALERT_High_FanSpeed_Title") : QStringLiteral("ALERT_High_Temperature_Title");
    Alerts::beginSheet(
        this, {Localized::text(title), Localized::text(QStringLiteral("ALERT_High_Temperature_Message")), {}, true},
        [this](int) {
            // The -1 log goes out only when the alert ends, and moveOn follows it.
            upload(-1);
            session().moveOn();
        });
}

void FanViewController::upload(int result)
{
    // The payload is the rules' log: the start values and the fans' speeds copied during this
    // showing.
    ExamUploads::sendExamLog(itemKey(), QStringLiteral("Fan"), QStringLiteral("Fan_Log"), result,
                             m_measurement->rules().testLog());
}
