/*
 * Runs the ambient light item page. start shows two hint pictures and an instruction sheet, and
 * only the sheet's first button starts the reader's poll and the 0.1 s check. Each check passes
 * the reader's latest value through LightSensorRules and passes the session when the rules say so.
 * Lux uses the sensor threshold; when no controller was found, the display brightness is used with
 * the brightness threshold instead. The stop hooks, a conclusion and the destructor all go through
 * stop, which halts both timers, closes the reader and reports the operator's stop.
 */
#include "tests/power_display/LightSensorViewController.h"
#include "core/base/Alerts.h"
#include "core/base/Localized.h"
#include "core/base/Redaction.h"
#include "core/base/ZevLogSender.h"
#include "platform/DisplayBrightness.h"
#include "platform/Platform.h"
#include "platform/InputEvents.h"
#include "tests/common/ItemPageRegistry.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

ITEM_PAGE(LightSensorViewController, 180)

namespace {
void trace(const QString &line, unsigned level) { ZevLogSender::sharedInstance().addLog(line, level); }
}   // namespace

ItemSpec LightSensorViewController::itemSpec()
{
    return {.keys = {QStringLiteral("LightSensor")},
            .logName = QStringLiteral("Light Sensor"),
            .titleKey = QStringLiteral("Light Sensor")};
}

LightSensorViewController::LightSensorViewController(QWidget *parent) : ItemPage(itemSpec(), parent)
{
    auto *layout = new QVBoxLayout(contentArea());
    auto *pictures = new QHBoxLayout();
    m_hand = new QLabel(Localized::text(QStringLiteral("Light_Sensor_Hint_Hand")), contentArea());
    m_front = new QLabel(Localized::text(QStringLiteral("Light_Sensor_Hint_Front")), contentArea());
    for (QLabel *pic : {m_hand, m_front}) {
        pic->setAlignment(Qt::AlignCenter);
        pic->setWordWrap(true);
        pic->setStyleSheet(QStringLiteral("border: 1px dashed #999; padding: 8px;"));
        pic->hide();
        pictures->addWidget(pic);
    }
    layout->addLayout(pictures);
    m_caption = new QLabel(Localized::text(QStringLiteral("Light_Sensor_Value")), contentArea());
    m_caption->setObjectName(QStringLiteral("LightSensorLabel"));
    m_value = new QLabel(QStringLiteral("0"), contentArea());
    m_value->setObjectName(QStringLiteral("AmbientBrightnessLabel"));
    QFont f = m_value->font();
    f.setPointSize(36);
    m_value->setFont(f);
    m_warning = new QLabel(contentArea());
    m_warning->setObjectName(QStringLiteral("WarningLabel"));
    m_warning->hide();
    for (QLabel *l : {m_caption, m_value, m_warning}) {
        l->setAlignment(Qt::AlignCenter);
        layout->addWidget(l);
    }
    layout->addStretch(1);

    // The reset hook restores the idle look: pictures hidden, count restarted, caption and value
    // shown, warning hidden. The value label's text is set again by start.
    session().setHooks({.start = [this] { start(); },
                        .stop = [this] { stop(); },
                        .reset =
                            [this] {
                                m_hand->hide();
                                m_front->hide();
                                m_rules.startRun();
                                m_caption->show();
                                m_value->show();
                                m_warning->hide();
                            },
                        .stopOwnTimers = [this] { stop(); }});
    // A result ends the reader, also one that came while not testing.
    connect(&session(), &ItemSession::concluded, this, [this] { stop(); });
}

LightSensorViewController::~LightSensorViewController() { stop(); }

bool LightSensorViewController::picturesShown() const { return !m_hand->isHidden() && !m_front->isHidden(); }

// On the page's clock, which is set after construction; the reader's poll
// is made first, so that at each beat the reading comes before the check.
void LightSensorViewController::makeTimers()
{
    // Both tick sources are made together, so a set m_ticks means the reader's poll exists too,
    // and later starts reuse both.
    if (m_ticks) return;
    m_readerTicks = makeTicks(100);
    m_reader.setTicks(m_readerTicks.get());
    m_ticks = makeTicks(100);
}

void LightSensorViewController::start()
{
    makeTimers();
    m_rules.startRun();
    m_value->setText(m_rules.shownText());
    m_hand->show();
    m_front->show();
    Alerts::beginSheet(this,
                       {Localized::text(QStringLiteral("ALERT_Light_Sensor")),
                        Localized::text(QStringLiteral("ALERT_Light_Sensor_Hint")),
                        {},
                        true},
                       [this](int answer) {
                           // Any other answer leaves both timers idle, so nothing is polled or
                           // checked.
                           if (answer == Alerts::FirstButton) sheetClosed();
                       });
}

void LightSensorViewController::sheetClosed()
{
    m_hand->hide();
    m_front->hide();
    // The session may have ended while the sheet was open. Then the pictures are still hidden, but
    // nothing is started.
    if (!testing()) return;
    Platform::inputEvents().operatorStarts(itemKey());
    // The check runs whether or not the reader starts. A missing controller leaves NoSensor for
    // the brightness path, and a failed open brings no fresh reading, which updateInfo only
    // traces.
    m_reader.start();
    m_ticks->start([this] { updateInfo(); });
}

void LightSensorViewController::stop()
{
    if (m_ticks) m_ticks->stop();
    m_reader.stop();
    // find is used rather than inputEvents(), so operatorStops is sent only when input events are
    // found. stop is also reached from the destructor and the concluded signal.
    if (InputEvents *input = Platform::find<InputEvents>()) input->operatorStops(itemKey());
}

void LightSensorViewController::updateInfo()
{
    if (!testing()) return;
    // Read once per tick and handed to show, so a row that already reads passed is not passed
    // again.
    const bool rowPassed = session().port().rowStatus() == ItemStatus::Passed;
    // Checked before the value, so the error is reported even though the reader still holds its
    // last good reading.
    if (const std::optional<qint32> error = m_reader.ioError()) {
        trace(QStringLiteral("Ambient light sensor read error: %1").arg(*error), LogLevelError);
        session().notAvailable();
        return;
    }
    const std::optional<qint64> ambient = m_reader.ambientBrightness();
    if (ambient && *ambient >= 0) {
        // For example, after four earlier changes, a fifth differing lux value passes the item.
        apply(m_rules.show(QString::number(*ambient), LightSensorRules::SensorThreshold, rowPassed));
        return;
    }
    if (ambient && *ambient == LightSensorRules::NoSensor) {
        DisplayBrightness *display = Platform::find<DisplayBrightness>();
        const BrightnessReading b =
            display ? display->brightness() : BrightnessReading{std::nullopt, qint32(0xE00002F0)};
        if (!b.value) {
            Redaction::consoleLog(QString::asprintf("failed to get brightness of display 0x%x (error %d)",
                                                    display ? display->mainDisplayId() : 0, b.error));
            // A failed brightness read skips this tick without touching the count or the label.
            return;
        }
        trace(QStringLiteral("screen brightness: %1").arg(double(*b.value), 0, 'f', 6), LogLevelInfo);
        apply(
            m_rules.show(LightSensorRules::brightnessText(*b.value), LightSensorRules::BrightnessThreshold, rowPassed));
        return;
    }
    // Reached when there is no reading yet (before the first poll, or after a failed open) or when
    // the lux value is negative but not NoSensor.
    trace(QStringLiteral("Ambient_Light_Sensor_Other_Error"), LogLevelError);
}

void LightSensorViewController::apply(ItemVerdict verdict)
{
    // The label always takes the rules' shown text, which show updates even when it returns None.
    m_value->setText(m_rules.shownText());
    if (verdict == ItemVerdict::Pass) session().pass();
}
