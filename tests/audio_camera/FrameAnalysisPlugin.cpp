// The loadable module behind FrameAnalysis.h: everything here that touches
// OpenCV or ZXing-cpp. It links nothing of the application.
#include "tests/audio_camera/FrameAnalysisPlugin.h"
// Decoded texts as UTF-8.
#define ZX_USE_UTF8
#include <ZXing/BarcodeFormat.h>
#include <ZXing/ReadBarcode.h>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>
#include <algorithm>
#include <string>

namespace {
// A grey copy of the frame in OpenCV's form.
cv::Mat grey(const QImage &frame)
{
    const QImage g = frame.convertToFormat(QImage::Format_Grayscale8);
    cv::Mat view(g.height(), g.width(), CV_8UC1, const_cast<uchar *>(g.constBits()), std::size_t(g.bytesPerLine()));
    return view.clone();
}

struct Cascades {
    cv::CascadeClassifier face;
    cv::CascadeClassifier eye;
};

void *createFaceDetector(const char *cascadeDir)
{
    auto *c = new Cascades;
    const std::string dir = cascadeDir ? cascadeDir : "";
    bool ready = false;
    try {
        ready = c->face.load(dir + "/haarcascade_frontalface_alt.xml") && c->eye.load(dir + "/haarcascade_eye.xml");
    } catch (...) {
        ready = false;
    }
    if (!ready) {
        delete c;
        return nullptr;
    }
    return c;
}

void destroyFaceDetector(void *detector) { delete static_cast<Cascades *>(detector); }

QList<FaceFeature> detectFaces(void *detector, const QImage &frame)
{
    QList<FaceFeature> out;
    auto *c = static_cast<Cascades *>(detector);
    if (!c || frame.isNull() || frame.width() < 24 || frame.height() < 24) return out;
    try {
        cv::Mat g = grey(frame);
        cv::equalizeHist(g, g);
        // Low accuracy: a coarse scale step, as the live picture asks for speed.
        std::vector<cv::Rect> faces;
        c->face.detectMultiScale(g, faces, 1.1, 3, 0, cv::Size(24, 24));
        for (const cv::Rect &r : faces) {
            FaceFeature f;
            f.bounds = QRectF(r.x, r.y, r.width, r.height);
            // Eyes lie in the upper half of the face.
            const cv::Rect upper(r.x, r.y, r.width, r.height / 2);
            std::vector<cv::Rect> eyes;
            c->eye.detectMultiScale(g(upper), eyes, 1.1, 3, 0, cv::Size(r.width / 8 + 1, r.width / 8 + 1));
            std::sort(eyes.begin(), eyes.end(), [](const cv::Rect &a, const cv::Rect &b) { return a.x < b.x; });
            if (eyes.size() >= 1)
                f.leftEye = QPointF(upper.x + eyes.front().x + eyes.front().width / 2.0,
                                    upper.y + eyes.front().y + eyes.front().height / 2.0);
            if (eyes.size() >= 2)
                f.rightEye = QPointF(upper.x + eyes.back().x + eyes.back().width / 2.0,
                                     upper.y + eyes.back().y + eyes.back().height / 2.0);
            out.append(f);
        }
    } catch (...) {
        // A frame a library cannot take finds nothing; no exception leaves the module.
        out.clear();
    }
    return out;
}

bool decodeCode(const QImage &frame, unsigned *readerFormat, QString *text)
{
    if (frame.isNull()) return false;
    // ZXing's detectors throw on some frames (std::out_of_range from the
    // Aztec detector): such a frame holds no code, and nothing may escape.
    try {
        const QImage g = frame.convertToFormat(QImage::Format_Grayscale8);
        const ZXing::ImageView view(g.constBits(), g.width(), g.height(), ZXing::ImageFormat::Lum,
                                    int(g.bytesPerLine()));
        ZXing::DecodeHints hints;
        hints.setFormats(ZXing::BarcodeFormat::Any);
        hints.setTryHarder(true);
        hints.setTryRotate(true);
        const ZXing::Result result = ZXing::ReadBarcode(view, hints);
        if (!result.isValid()) return false;
        *readerFormat = unsigned(result.format());
        *text = QString::fromStdString(result.text());
        return true;
    } catch (...) {
        return false;
    }
}

const FrameAnalysisPluginApi kApi{createFaceDetector, destroyFaceDetector, detectFaces, decodeCode};
}   // namespace

extern "C" Q_DECL_EXPORT const FrameAnalysisPluginApi *corvaneFrameAnalysisApi(int version)
{
    return version == FrameAnalysisPluginVersion ? &kApi : nullptr;
}
