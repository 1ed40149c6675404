// What a camera shows is outside input: a frame of any content goes through
// the code reader and the face detector without harm, and whatever text a
// code holds reaches the trace log on one line, escaped and bounded.
#include "fuzz/FuzzSupport.h"
#include "core/base/Redaction.h"
#include "tests/audio_camera/CameraRules.h"
#include "tests/audio_camera/FrameAnalysis.h"
#include <QImage>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    Fuzz::ensureApp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<QByteArray> p = Fuzz::parts(Fuzz::bytes(data, size), 2);
    // The text of a code, as its reader hands it over.
    const QString text = QString::fromUtf8(p[0]);
    const QString raw =
        CameraRules::codeTraceLine(QStringLiteral("Format"), int(size % 20) - 1, QStringLiteral("Content"), text);
    if (raw.size() > 96 + CameraRules::MaxLoggedCodeChars) Fuzz::fail("a decoded text is logged unbounded");
    // As the trace log queues it.
    const QString line = Redaction::logLine(raw);
    for (const QChar c : line)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line
            || c.category() == QChar::Separator_Paragraph)
            Fuzz::fail("a decoded text breaks the trace line", line.toUtf8());

    // A frame: the rest as grey pixels of a width the first byte gives.
    const QByteArray pixels = p.size() > 1 ? p[1] : QByteArray();
    if (pixels.size() >= 2) {
        const int width = 1 + (uchar(pixels[0]) % 64);
        const int height = int((pixels.size() - 1) / width);
        if (height > 0) {
            QImage frame(reinterpret_cast<const uchar *>(pixels.constData()) + 1, width, height, width,
                         QImage::Format_Grayscale8);
            const QImage copy = frame.copy();
            CodeReader::decode(copy);
            static FaceDetector detector;
            detector.detect(copy.scaled(copy.width() * 4, copy.height() * 4));
        }
    }
    return 0;
}
