#pragma once
// The camera item's rules without widgets or devices: the capture preset by
// machine, the code format names, when a face or a code passes the item, the
// face and eye markers over the picture and the logged form of a code.
#include "core/base/ItemStatus.h"
#include "tests/common/ItemVerdict.h"
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>
#include <optional>

// The capture size chosen for the machine.
struct CapturePreset {
    QString preset;   // "1280x720" or "640x480"
    QSize size;
    bool explicitSize = false;   // the frame size is also set on the output
};

namespace CameraRules {
// Machines made before 2012 and the three 12-inch models capture at 640 x 480
// with an explicit size; others at 1280 x 720 when the camera offers it.
CapturePreset capturePreset(int produceYear, const QString &modelId, const QStringList &supportedPresets);

// The name of a code format number 0-16; "Unknown" for any other.
QString barcodeFormatToString(int format);
// The number of a code reader's (ZXing-cpp's) format bit; 9, "Unknown", for
// one outside the numbering (MaxiCode, Micro QR Code).
inline constexpr int UnknownFormat = 9;
int barcodeFormatNumber(unsigned readerFormat);

// A decoded text as it may go to the trace log: at most maxChars characters
// of the code kept (the trace log puts the line on one line, escaped).
inline constexpr int MaxLoggedCodeChars = 256;
QString loggableCodeText(const QString &text, int maxChars = MaxLoggedCodeChars);
// The trace line of a decoded code: "<Format>: <name> \n<Content>: <text>".
QString codeTraceLine(const QString &formatLabel, int format, const QString &contentLabel, const QString &text);
}   // namespace CameraRules

// When a face or a code passes the item. A face counts only under test; a
// code also before Start, but never turns a failure of this visit (a
// time-out, Fail, a camera that could not be prepared) into a pass: only a
// new Start or a new visit clears it.
class CameraCheck {
public:
    void reset() { m_failed = false; }
    void failed() { m_failed = true; }
    bool hasFailed() const { return m_failed; }

    static ItemVerdict face(bool testing) { return testing ? ItemVerdict::Pass : ItemVerdict::None; }
    ItemVerdict code(bool testing, ItemStatus row) const;

private:
    bool m_failed = false;
};

// One face the detector found, in the frame's pixels (origin top left).
struct FaceFeature {
    QRectF bounds;
    std::optional<QPointF> leftEye;   // the eye on the picture's left
    std::optional<QPointF> rightEye;
};

// A marker over the live picture.
struct MarkerLayer {
    QString name;   // "FaceLayer", "LeftEyeLayer", "RightEyeLayer"
    QRectF frame;
    bool hidden = false;
};

// The markers over the picture, reused from frame to frame: a frame without
// faces hides them all; a frame with faces reuses markers in their order and
// adds one only when none is left, and leaves the markers beyond the reused
// ones as they were.
class FaceMarkers {
public:
    // features in the frame's pixels (aperture); box: the picture's size on screen.
    void draw(const QList<FaceFeature> &features, const QSizeF &aperture, const QSizeF &box, bool faceFound);
    const QList<MarkerLayer> &layers() const { return m_layers; }
    void clear() { m_layers.clear(); }

    static inline const QString FaceLayer = QStringLiteral("FaceLayer");
    static inline const QString LeftEyeLayer = QStringLiteral("LeftEyeLayer");
    static inline const QString RightEyeLayer = QStringLiteral("RightEyeLayer");

private:
    QList<MarkerLayer> m_layers;
};
