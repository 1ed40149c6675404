#include "tests/audio_camera/FrameAnalysis.h"
// Decoded texts as UTF-8.
#define ZX_USE_UTF8
#include <ZXing/BarcodeFormat.h>
#include <ZXing/ReadBarcode.h>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>
#include <algorithm>
#include <mutex>

#ifndef CORVANE_HAAR_DIR
#define CORVANE_HAAR_DIR "/usr/share/opencv4/haarcascades"
#endif

namespace {
// A grey copy of the frame in OpenCV's form.
cv::Mat grey(const QImage &frame)
{
    const QImage g = frame.convertToFormat(QImage::Format_Grayscale8);
    cv::Mat view(g.height(), g.width(), CV_8UC1, const_cast<uchar *>(g.constBits()), std::size_t(g.bytesPerLine()));
    return view.clone();
}
}   // namespace

struct FaceDetector::Cascades {
    cv::CascadeClassifier face;
    cv::CascadeClassifier eye;
    bool ready = false;
    std::once_flag read;

    bool readOnce()
    {
        std::call_once(read, [this] {
            const std::string dir = CORVANE_HAAR_DIR;
            try {
                ready = face.load(dir + "/haarcascade_frontalface_alt.xml") && eye.load(dir + "/haarcascade_eye.xml");
            } catch (const cv::Exception &) {
                ready = false;
            }
        });
        return ready;
    }
};

FaceDetector::FaceDetector() : m_cascades(std::make_unique<Cascades>()) {}

FaceDetector::~FaceDetector() = default;

bool FaceDetector::isReady() const { return m_cascades->readOnce(); }

QList<FaceFeature> FaceDetector::detect(const QImage &frame)
{
    QList<FaceFeature> out;
    if (!m_cascades->readOnce() || frame.isNull() || frame.width() < 24 || frame.height() < 24) return out;
    try {
        cv::Mat g = grey(frame);
        cv::equalizeHist(g, g);
        // Low accuracy: a coarse scale step, as the live picture asks for speed.
        std::vector<cv::Rect> faces;
        m_cascades->face.detectMultiScale(g, faces, 1.1, 3, 0, cv::Size(24, 24));
        for (const cv::Rect &r : faces) {
            FaceFeature f;
            f.bounds = QRectF(r.x, r.y, r.width, r.height);
            // Eyes lie in the upper half of the face.
            const cv::Rect upper(r.x, r.y, r.width, r.height / 2);
            std::vector<cv::Rect> eyes;
            m_cascades->eye.detectMultiScale(g(upper), eyes, 1.1, 3, 0, cv::Size(r.width / 8 + 1, r.width / 8 + 1));
            std::sort(eyes.begin(), eyes.end(), [](const cv::Rect &a, const cv::Rect &b) { return a.x < b.x; });
            if (eyes.size() >= 1)
                f.leftEye = QPointF(upper.x + eyes.front().x + eyes.front().width / 2.0,
                                    upper.y + eyes.front().y + eyes.front().height / 2.0);
            if (eyes.size() >= 2)
                f.rightEye = QPointF(upper.x + eyes.back().x + eyes.back().width / 2.0,
                                     upper.y + eyes.back().y + eyes.back().height / 2.0);
            out.append(f);
        }
    } catch (const cv::Exception &) {
        out.clear();   // a frame OpenCV cannot take finds nothing
    }
    return out;
}

namespace CodeReader {

std::optional<DecodedCode> decode(const QImage &frame)
{
    if (frame.isNull()) return std::nullopt;
    const QImage g = frame.convertToFormat(QImage::Format_Grayscale8);
    const ZXing::ImageView view(g.constBits(), g.width(), g.height(), ZXing::ImageFormat::Lum, int(g.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::Any);
    hints.setTryHarder(true);
    hints.setTryRotate(true);
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    if (!result.isValid()) return std::nullopt;
    return DecodedCode{CameraRules::barcodeFormatNumber(unsigned(result.format())),
                       QString::fromStdString(result.text())};
}

}   // namespace CodeReader
