/*
 * Holds the camera item's pure rules. It picks the capture preset and maps between code format
 * numbers 0 to 16 and the reader's formats through one table. It shortens decoded text for the
 * trace, decides when a decoded code passes, and keeps the face and eye markers in step with each
 * detection, scaled from frame pixels to the on-screen picture.
 */
#include "tests/audio_camera/CameraRules.h"
#include <ZXing/BarcodeFormat.h>
#include <array>

namespace CameraRules {

CapturePreset capturePreset(int produceYear, const QString &modelId, const QStringList &supportedPresets)
{
    static const QStringList twelveInch{QStringLiteral("MacBook8,1"), QStringLiteral("MacBook9,1"),
                                        QStringLiteral("MacBook10,1")};
    // Example: a produce year of 0, as when machine facts are missing, falls below 2012 and gets
    // 640x480 with an explicit size; the 12-inch list applies whatever the year.
    if (produceYear < 2012 || twelveInch.contains(modelId)) return {QStringLiteral("640x480"), QSize(640, 480), true};
    // Otherwise no explicit size is set, and 640x480 is used when the camera does not offer
    // 1280x720.
    if (supportedPresets.contains(QStringLiteral("1280x720"))) return {QStringLiteral("1280x720"), QSize(1280, 720)};
    return {QStringLiteral("640x480"), QSize(640, 480)};
}

namespace {
struct CodeFormat {
    const char *name;
    ZXing::BarcodeFormat reader;   // the reader's format of this number; None: it has none
};
// The code format numbers 0-16, in order.
const std::array<CodeFormat, 17> &codeFormats()
{
    using F = ZXing::BarcodeFormat;
    static const std::array<CodeFormat, 17> table{{
        {"Aztec", F::Aztec},
        {"CODABAR", F::Codabar},
        {"Code 39", F::Code39},
        {"Code 93", F::Code93},
        {"Code 128", F::Code128},
        {"Data Matrix", F::DataMatrix},
        {"EAN-8", F::EAN8},
        {"EAN-13", F::EAN13},
        {"ITF", F::ITF},
        {"Unknown", F::None},
        {"PDF417", F::PDF417},
        {"QR Code", F::QRCode},
        {"RSS 14", F::DataBar},
        {"RSS Expanded", F::DataBarExpanded},
        {"UPCA", F::UPCA},
        {"UPCE", F::UPCE},
        {"UPC/EAN extension", F::None},
    }};
    return table;
}
}   // namespace

QString barcodeFormatToString(int format)
{
    const auto &table = codeFormats();
    if (format < 0 || format >= int(table.size())) return QStringLiteral("Unknown");
    return QString::fromLatin1(table[std::size_t(format)].name);
}

int barcodeFormatNumber(unsigned readerFormat)
{
    const auto &table = codeFormats();
    // A reader format of 0 answers Unknown before the search; otherwise the first table entry with
    // that reader format gives the number.
    if (readerFormat == 0) return UnknownFormat;
    for (std::size_t i = 0; i < table.size(); ++i)
        if (unsigned(table[i].reader) == readerFormat) return int(i);
    return UnknownFormat;
}

QString loggableCodeText(const QString &text, int maxChars)
{
    QString kept = text.left(qMax(0, maxChars));
    // Example: 300 characters with maxChars 256 keep 256 and add "... (44 more characters)"; a
    // negative maxChars keeps none.
    if (text.size() > kept.size()) kept += QStringLiteral("... (%1 more characters)").arg(text.size() - kept.size());
    return kept;
}

QString codeTraceLine(const QString &formatLabel, int format, const QString &contentLabel, const QString &text)
{
    return QStringLiteral("%1: %2 \n%3: %4")
        .arg(formatLabel, barcodeFormatToString(format), contentLabel, loggableCodeText(text));
}

}   // namespace CameraRules

ItemVerdict CameraCheck::code(bool testing, ItemStatus row) const
{
    // A row already passed gets no new verdict. A failure recorded in this visit blocks a pass
    // only outside testing, so a code read under test passes again.
    if (row == ItemStatus::Passed) return ItemVerdict::None;
    if (!testing && m_failed) return ItemVerdict::None;
    return ItemVerdict::Pass;
}

void FaceMarkers::draw(const QList<FaceFeature> &features, const QSizeF &aperture, const QSizeF &box, bool faceFound)
{
    // m_layers is changed below (hidden, moved, appended) while the search walks this snapshot, so
    // layers appended by this call are never reused within it.
    const QList<MarkerLayer> sublayers = m_layers;   // the layers as they were: new ones are not searched
    const int count = int(sublayers.size());
    if (!faceFound)
        for (MarkerLayer &layer : m_layers)
            if (layer.name == FaceLayer || layer.name == LeftEyeLayer || layer.name == RightEyeLayer)
                layer.hidden = true;
    if (features.isEmpty() || aperture.width() <= 0 || aperture.height() <= 0) return;

    const QPointF origin(0, 0);
    const double sx = box.width() / aperture.width();
    const double sy = box.height() / aperture.height();
    // Example: old layers Face, LeftEye, RightEye, Face and two faces with both eyes. The first
    // face takes indices 0 to 2 and the second face takes 3; its eyes find no old layer left and
    // are appended.
    int i = 0;   // one running index over the old layers, shared by every search
    const auto place = [&](const QString &name, const QRectF &frame) {
        int found = -1;
        while (i < count) {
            const int at = i++;
            if (sublayers[at].name == name) {
                found = at;
                break;
            }
        }
        if (found < 0) {
            m_layers.append({name, frame, false});
            return;
        }
        m_layers[found].hidden = false;
        m_layers[found].frame = frame;
    };
    const auto eyeFrame = [&](const QPointF &eye) {
        // The eye point is shifted 22.5 frame pixels up and left, then scaled, with a fixed 30 by
        // 30 size. With sx=sy=0.5, an eye at (150,120) gives (63.75, 48.75, 30, 30).
        return QRectF((eye.x() - 22.5 + origin.x()) * sx, (eye.y() - 22.5 + origin.y()) * sy, 30, 30);
    };
    for (const FaceFeature &f : features) {
        place(FaceLayer, QRectF(f.bounds.x() * sx + origin.x(), f.bounds.y() * sy + origin.y(), f.bounds.width() * sx,
                                f.bounds.height() * sy));
        if (f.leftEye) place(LeftEyeLayer, eyeFrame(*f.leftEye));
        if (f.rightEye) place(RightEyeLayer, eyeFrame(*f.rightEye));
    }
}
