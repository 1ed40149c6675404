/*
 * Converts the ambient-light controller's raw output into an even lux value, counts changes of the
 * shown text until a threshold passes, and runs one polling reader. AmbientLightReader::start
 * opens a connection and hands readOnce to a 0.1 s tick. Each good read stores luxFromRaw's value,
 * a busy reply waits for the next tick, and any other error records its code and stops polling.
 * LightSensorRules holds only the change count and the last shown text, which startRun resets
 * before each run.
 */
#include "tests/power_display/LightSensorRules.h"
#include "core/base/ZevLogSender.h"
#include "platform/Platform.h"
#include "core/base/Redaction.h"
#include <algorithm>
#include <cmath>
#include <limits>

namespace {
void trace(const QString &line, unsigned level) { ZevLogSender::sharedInstance().addLog(line, level); }
}   // namespace

// A quartic in the raw value, truncated toward zero and doubled. Raw 0 gives -0.19, which
// truncates to 0, so the result is 0. Raw 100000 gives about 3.676, which truncates to 3, so the
// result is 6.
qint64 LightSensorRules::luxFromRaw(quint64 raw)
{
    const double v = double(raw);
    const double c2 = -3.4 * 1e-12;
    const double p = ((-3e-27 * std::pow(v, 4) + 2.6e-19 * std::pow(v, 3)) + c2 * (v * v)) + 3.9e-5 * v - 0.19;
    // Readings far outside the sensor's range would overflow the conversion.
    constexpr double limit = double(std::numeric_limits<qint64>::max() / 4);
    // NaN or infinite results give 0. Finite ones are clamped to a quarter of qint64's range, so
    // the doubling after the cast stays in range.
    if (!std::isfinite(p)) return 0;
    return 2 * qint64(std::trunc(std::clamp(p, -limit, limit)));
}

QString LightSensorRules::brightnessText(float brightness) { return QString::number(double(brightness), 'g', 7); }

void LightSensorRules::startRun()
{
    m_changes = 0;
    // Matches the label's starting text, so a first value of "0" is not counted as a change.
    m_shown = QStringLiteral("0");
}

// The shown text is replaced even when no change is counted. With threshold 4, the first four
// changes return None. The fifth sees earlier == 4, so it passes and resets the count to 0. While
// the row reads passed, the count keeps growing and never passes.
ItemVerdict LightSensorRules::show(const QString &text, int threshold, bool rowPassed)
{
    const QString before = m_shown;
    m_shown = text;
    if (text == before) return ItemVerdict::None;
    const int earlier = m_changes++;
    if (earlier < threshold || rowPassed) return ItemVerdict::None;
    m_changes = 0;
    return ItemVerdict::Pass;
}

// ------------------------------------------------------------ reader

AmbientLightReader::~AmbientLightReader() { stop(); }

bool AmbientLightReader::polling() const { return m_connection && m_ticks && m_ticks->active(); }

bool AmbientLightReader::start()
{
    stop();   // one connection and one timer, however often started
    m_ioError.reset();
    AmbientLightController *controller = Platform::find<AmbientLightController>();
    if (!controller || !controller->present()) {
        Redaction::consoleLog(QStringLiteral("failed to find ambient light sensors"));
        trace(QStringLiteral("failed to find ambient light sensors"), LogLevelError);
        // No timer is started on this path. NoSensor stays as the value, so the page can tell a
        // missing controller from a missing reading.
        m_value = LightSensorRules::NoSensor;
        return false;
    }
    qint32 kr = IOReturnError;
    m_connection = controller->open(&kr);
    if (!m_connection) {
        Redaction::consoleLog(QString::asprintf("IOServiceOpen: 0x%08x", unsigned(kr)));
        trace(QStringLiteral("getALSvalue IOServiceOpen error: %1").arg(kr), LogLevelError);
        // A failed open neither sets ioError nor changes the stored value.
        return false;
    }
    if (!m_ticks) {
        // A private timer is made only when no tick source was set, and it is reused by later
        // starts.
        m_ownTicks = std::make_unique<TimerTicks>(100);
        m_ticks = m_ownTicks.get();
    }
    m_ticks->start([this] { readOnce(); });
    return true;
}

void AmbientLightReader::stop()
{
    if (m_ticks) m_ticks->stop();
    m_connection.reset();   // closes it
}

void AmbientLightReader::readOnce()
{
    if (!m_connection) return;
    const LightControllerReply reply = m_connection->readSensor();
    if (reply.ok()) {
        m_value = LightSensorRules::luxFromRaw(reply.output0);
        trace(QStringLiteral("AmbientBrightness: %1").arg(*m_value), LogLevelInfo);
        return;
    }
    trace(QStringLiteral("light sensor updateTimerCallBack kr error: %1").arg(reply.kr), LogLevelError);
    if (reply.kr == IOReturnBusy) return;   // the next tick reads again
    // Any other error ends the polling; the item decides, the application goes on.
    Redaction::consoleLog(QString::asprintf("I/O Kit error: 0x%08x", unsigned(reply.kr)));
    // Kept until the next start, so the page still sees it after polling has stopped.
    m_ioError = reply.kr;
    stop();
}
