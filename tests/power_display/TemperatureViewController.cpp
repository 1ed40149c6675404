/*
 * Runs the temperature item on top of the shared item session. A tick source calls updateInfo
 * while the page is active; that refreshes the measurement and passes the item once the rise check
 * succeeds. The session hooks forward start, stop and reset to the measurement, and they stop the
 * ticks and any load when the page leaves. A guard signal from the measurement ends the test with
 * an alert, and each pass or fail verdict uploads the measurement's log.
 */
#include "tests/power_display/TemperatureViewController.h"
#include "core/base/Alerts.h"
#include "core/base/AppDelegate.h"
#include "core/base/Localized.h"
#include "core/base/ModelFamily.h"
#include "hardware/getInfo.h"
#include "tests/common/ItemPageRegistry.h"
#include "tests/power_display/ExamUploads.h"
#include "tests/power_display/LoadPanels.h"
#include <QLabel>
#include <QVBoxLayout>

ITEM_PAGE(TemperatureViewController, 140)

ItemSpec TemperatureViewController::itemSpec()
{
    // A key press restarts the count at the item's own 60 seconds.
    return {.keys = {QStringLiteral("Temperature")},
            .logName = QStringLiteral("Temperature"),
            .appearLogName = QStringLiteral("Temperature And Fan"),
            .titleKey = QStringLiteral("Temperature"),
            .countdownSeconds = 60,
            .afterPass = HandOver::WhenRowReportedAndRunning,
            .afterFail = HandOver::WhenRowReportedAndRunning,
            .stopStatus = StopStatus::PassedOrStart,
            .statusFollowsCountdown = true};
}

namespace {
// Returns false when there is no device info. Otherwise ModelFamily decides from the model id and
// the processor name, and that choice sets the CPU-row rule.
bool appleSilicon()
{
    const AppDelegate &d = AppDelegate::shared();
    return d.deviceInfo
           && ModelFamily::isEarlyAppleSilicon(d.deviceInfo->sysModelID(), d.deviceInfo->sysProcessorName());
}
}   // namespace

TemperatureViewController::TemperatureViewController(QWidget *parent)
    : ItemPage(itemSpec(), parent),
      m_measurement(appleSilicon()),
      m_ticks(makeTicks(1000))
{
    auto *layout = new QVBoxLayout(contentArea());
    auto *hint = new QLabel(Localized::text(QStringLiteral("Temperature_Hint")), contentArea());
    hint->setWordWrap(true);
    layout->addWidget(hint);
    m_panel = new TemperaturePanel(&m_measurement, contentArea());
    layout->addWidget(m_panel, 1);

    // Reset rearms the rules, keeping the last CPU reading, and restarts the ticks, so readings
    // flow even before the test starts.
    session().setHooks({
        .start = [this] { m_measurement.start(); },
        .stop = [this] { m_measurement.stop(); },
        .reset =
            [this] {
                m_measurement.appear();
                m_ticks->start([this] { updateInfo(); });
            },
        .stopOwnTimers =
            [this] {
                m_ticks->stop();
                m_measurement.stop();   // the page leaves: no load outlives it
            },
        // The countdown's failure first takes the last reading as the end temperature.
        .beforeResult =
            [this](ItemVerdict v) {
                // Only a failure sets the end temperature here, because a pass already set it in
                // check.
                if (v == ItemVerdict::Fail) m_measurement.rules().timedOut();
            },
    });
    // A pass uploads result 1 and a fail uploads 0. Any other verdict uploads nothing.
    connect(&session(), &ItemSession::concluded, this, [this](ItemVerdict v) {
        if (v == ItemVerdict::Pass) upload(1);
        else if (v == ItemVerdict::Fail) upload(0);
    });
    connect(&m_measurement, &TemperatureMeasurement::guardFired, this, &TemperatureViewController::onGuard);
}

// Stopping the ticks here keeps them from calling updateInfo on a page that is being destroyed.
TemperatureViewController::~TemperatureViewController() { m_ticks->stop(); }

void TemperatureViewController::updateInfo()
{
    m_measurement.refresh();
    // The display refreshes on every tick, but the pass check runs only while testing and while
    // the row is still NotDone, so a row already reported is not passed twice.
    if (!session().testing() || session().port().rowStatus() != ItemStatus::NotDone) return;
    if (m_measurement.check() == ItemVerdict::Pass) session().pass();
}

void TemperatureViewController::onGuard()
{
    // Too hot to test: the test ends here (load already stopped) without a
    // result, and the next item follows the alert.
    if (session().testing()) session().toggle();
    Alerts::beginSheet(this,
                       {Localized::text(QStringLiteral("ALERT_High_Temperature_Title")),
                        Localized::text(QStringLiteral("ALERT_High_Temperature_Message")),
                        {},
                        true},
                       [this](int) { session().moveOn(); });
}

void TemperatureViewController::upload(int result)
{
    // Sends testLog, which holds only those of the start and end values that were set.
    ExamUploads::sendExamLog(itemKey(), QStringLiteral("Temperature"), QStringLiteral("Temperature_Log"), result,
                             m_measurement.rules().testLog());
}
