#pragma once
// The main display's "brightness" parameter (0.0 to 1.0) on its display
// connection service: the one whose vendor and product numbers are the main
// display's.
#include <QtGlobal>
#include <optional>

struct BrightnessReading {
    std::optional<float> value;   // nothing when it cannot be read
    qint32 error = 0;   // the I/O Kit return code of a failed read
};

class DisplayBrightness {
public:
    virtual ~DisplayBrightness() = default;
    // The main display's identifier, for messages.
    virtual quint32 mainDisplayId() const = 0;
    virtual BrightnessReading brightness() const = 0;
    // 0 on success, else the I/O Kit return code.
    virtual qint32 setBrightness(float value) = 0;
};
