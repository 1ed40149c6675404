#pragma once
// The ambient-light controller ("AppleLMUController"), read through a
// user-client connection. Two items read it: the light sensor (method 0) and,
// on older MacBooks, the keyboard backlight (method 1).
#include <QtGlobal>
#include <memory>

// I/O Kit return codes the readers tell apart.
constexpr qint32 IOReturnSuccess = 0;
constexpr qint32 IOReturnError = qint32(0xE00002BC);
constexpr qint32 IOReturnBusy = qint32(0xE00002D5);
constexpr qint32 IOReturnNotFound = qint32(0xE00002F0);

// One user-client call: its return code and its scalar outputs.
struct LightControllerReply {
    qint32 kr = IOReturnSuccess;
    quint64 output0 = 0;
    quint64 output1 = 0;
    bool ok() const { return kr == IOReturnSuccess; }
};

// One open connection; destroying it closes the connection.
class AmbientLightConnection {
public:
    virtual ~AmbientLightConnection() = default;
    // Method 0, no inputs, two scalar outputs: the sensor's raw readings.
    virtual LightControllerReply readSensor() = 0;
    // Method 1, one scalar input 0, one output: the keyboard backlight brightness.
    virtual LightControllerReply readKeyboardBrightness() = 0;
};

class AmbientLightController {
public:
    virtual ~AmbientLightController() = default;
    // Whether the machine has the controller's service.
    virtual bool present() const = 0;
    // A new connection, or nullptr when the service is missing or cannot be
    // opened (the return code in *kr).
    virtual std::unique_ptr<AmbientLightConnection> open(qint32 *kr = nullptr) = 0;
};
