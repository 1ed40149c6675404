#pragma once
// The simulated main display's brightness, from the profile's "brightness"
// section: "service" (false: no display service matches the main display),
// "readFails", "setFails", and a timeline "initial" / "values" of the
// operator's brightness keys from the start of the "LightSensor" operator
// script. A value set through the service holds until a later entry.
#include "platform/DisplayBrightness.h"
#include <QJsonObject>
#include <QList>
#include <optional>

class SimDisplayBrightness : public DisplayBrightness {
public:
    quint32 mainDisplayId() const override;
    BrightnessReading brightness() const override;
    qint32 setBrightness(float value) override;

    // Every value set, for tests.
    QList<float> setValues() const { return m_sets; }

private:
    static QJsonObject section();
    void sync() const;
    mutable quint64 m_generation = 0;
    mutable std::optional<float> m_set;
    mutable double m_setAt = 0;   // the profile clock when m_set was set
    QList<float> m_sets;
};
