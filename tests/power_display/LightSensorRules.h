#pragma once
// The ambient light sensor item's rules: the controller's raw reading in
// lux, and the change count over the shown value (five changes of the
// sensor's reading pass; 41 of the display brightness when there is no
// sensor). AmbientLightReader polls the controller every 0.1 s.
#include "platform/AmbientLight.h"
#include "tests/common/ItemVerdict.h"
#include "tests/common/TickSource.h"
#include <QString>
#include <memory>
#include <optional>

class LightSensorRules {
public:
    static constexpr qint64 NoSensor = -999;
    // A change passes when this many changes came before it.
    static constexpr int SensorThreshold = 4;
    static constexpr int BrightnessThreshold = 40;

    // The controller's first output in lux (an even number; 0 for 0).
    static qint64 luxFromRaw(quint64 raw);
    // The brightness as the label shows it ("0.75").
    static QString brightnessText(float brightness);

    // A new test: nothing counted, the label shows "0".
    void startRun();
    // A value put into the label: a change when its text differs from the
    // one shown. The change after `threshold` earlier ones passes, unless the
    // row already reads passed; a pass starts the count again.
    ItemVerdict show(const QString &text, int threshold, bool rowPassed);
    int changes() const { return m_changes; }
    QString shownText() const { return m_shown; }

private:
    int m_changes = 0;
    QString m_shown = QStringLiteral("0");
};

// One polling reader of the controller: one connection and one timer, however
// often it is started. Its latest value stays when it stops.
class AmbientLightReader {
public:
    AmbientLightReader() = default;
    ~AmbientLightReader();
    // The 0.1 s poll (the page's timer; a real timer when none is set). Not owned.
    void setTicks(TickSource *ticks) { m_ticks = ticks; }

    // Opens the controller and starts polling; false when polling did not start.
    bool start();
    void stop();
    bool polling() const;
    // One reading now (the poll's tick).
    void readOnce();

    // The latest reading in lux, NoSensor when no controller was found,
    // nothing before the first reading.
    std::optional<qint64> ambientBrightness() const { return m_value; }
    // The I/O Kit code of a read that failed other than busy, until the next start.
    std::optional<qint32> ioError() const { return m_ioError; }

private:
    std::unique_ptr<TickSource> m_ownTicks;
    TickSource *m_ticks = nullptr;
    std::unique_ptr<AmbientLightConnection> m_connection;
    std::optional<qint64> m_value;
    std::optional<qint32> m_ioError;
};
