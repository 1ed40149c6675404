#pragma once
// The simulated ambient-light controller, from the profile's "light" section:
// "controller" (the service exists), "openFails", and two timelines of what
// its methods read: "sensor" (method 0, raw readings; from the start of the
// "LightSensor" operator script) and "keyboard" (method 1, the backlight
// brightness; from the start of the "KeyboardLed" script). An entry with
// "fail" or "error" (an I/O Kit code, e.g. 3758097109 for a busy device)
// makes reads fail until the next value.
#include "platform/AmbientLight.h"
#include <QJsonObject>

class SimAmbientLight : public AmbientLightController {
public:
    bool present() const override;
    std::unique_ptr<AmbientLightConnection> open(qint32 *kr = nullptr) override;

    // Connections open now, and opened in all (tests check that each run closes its own).
    int openConnections() const { return m_open; }
    int openedConnections() const { return m_opened; }

    LightControllerReply sensorNow() const;
    LightControllerReply keyboardNow() const;

private:
    friend class SimAmbientLightConnection;
    static QJsonObject section();
    int m_open = 0;
    int m_opened = 0;
};
