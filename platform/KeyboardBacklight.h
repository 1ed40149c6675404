#pragma once
// The keyboard backlight's two sources: the HID keyboard event driver's
// "KeyboardBacklightBrightness" property and the ambient-light controller,
// read through a user-client connection.
#include <QVariant>
#include <memory>
#include <optional>

// One open user-client connection to the light controller; destroying it
// closes the connection.
class LightSensorConnection {
public:
    virtual ~LightSensorConnection() = default;
    // Method selector 1 with input 0: the brightness, or nothing when the call fails.
    virtual std::optional<qint64> readBrightness() = 0;
};

class KeyboardBacklight {
public:
    virtual ~KeyboardBacklight() = default;
    virtual bool hasLightController() const = 0;   // "AppleLMUController"
    virtual bool hasHidDriver() const = 0;   // "AppleHIDKeyboardEventDriverV2"
    // The driver's property now; invalid when the driver or the property is missing.
    virtual QVariant hidBrightness() const = 0;
    // nullptr when the controller is missing or cannot be opened.
    virtual std::unique_ptr<LightSensorConnection> openLightController() = 0;
};
