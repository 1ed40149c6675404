#pragma once
// The keyboard backlight's HID source: the keyboard event driver's
// "KeyboardBacklightBrightness" property. Its other source, the ambient-light
// controller, is a service of its own (platform/AmbientLight.h).
#include <QVariant>

class KeyboardBacklight {
public:
    virtual ~KeyboardBacklight() = default;
    virtual bool hasHidDriver() const = 0;   // "AppleHIDKeyboardEventDriverV2"
    // The driver's property now; invalid when the driver or the property is missing.
    virtual QVariant hidBrightness() const = 0;
};
