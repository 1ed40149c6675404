#pragma once
// What the camera item finds in one frame: faces and eyes through OpenCV's
// frontal-face and eye cascades, codes through ZXing-cpp. Each object is
// used by one thread at a time.
#include "tests/audio_camera/CameraRules.h"
#include <QImage>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

// The analysis module and the cascades take a while to load: they are loaded
// once, by the first call of isReady() or detect(), on whichever thread makes
// it; a call on another thread meanwhile waits for that loading.
class FaceDetector {
public:
    FaceDetector();
    ~FaceDetector();
    // False when a cascade could not be read; detect() then finds nothing.
    bool isReady() const;
    QList<FaceFeature> detect(const QImage &frame);

private:
    struct Cascades;
    std::unique_ptr<Cascades> m_cascades;
};

// One decoded code: its format number (0-16, CameraRules::barcodeFormatToString)
// and its text.
struct DecodedCode {
    int format = 9;
    QString text;
};

namespace CodeReader {
// The first code of any format in the frame.
std::optional<DecodedCode> decode(const QImage &frame);
}   // namespace CodeReader
