#include "tests/audio_camera/FrameAnalysis.h"
#include "core/base/Redaction.h"
#include "tests/audio_camera/FrameAnalysisPlugin.h"
#include "CorvanePaths.h"
#include <QLibrary>
#include <mutex>

#ifndef CORVANE_HAAR_DIR
#define CORVANE_HAAR_DIR "/usr/share/opencv4/haarcascades"
#endif

namespace {
// The analysis module, loaded once by whichever thread first asks (the
// module's path is fixed at build time, never taken from outside); nullptr
// when it cannot be loaded, and then faces and codes are never found.
const FrameAnalysisPluginApi *plugin()
{
    static const FrameAnalysisPluginApi *api = []() -> const FrameAnalysisPluginApi * {
        QLibrary library(QStringLiteral(CORVANE_FRAME_ANALYSIS_PLUGIN));
        using Entry = const FrameAnalysisPluginApi *(*)(int);
        const auto entry = reinterpret_cast<Entry>(library.resolve(CORVANE_FRAME_ANALYSIS_ENTRY));
        const FrameAnalysisPluginApi *found = entry ? entry(FrameAnalysisPluginVersion) : nullptr;
        if (!found)
            Redaction::consoleLog(
                QStringLiteral("Camera image analysis unavailable: %1")
                    .arg(entry ? QStringLiteral("module of another version") : library.errorString().left(256)));
        // Never unloaded: the library object may go, the module stays.
        return found;
    }();
    return api;
}
}   // namespace

struct FaceDetector::Cascades {
    const FrameAnalysisPluginApi *api = nullptr;
    void *detector = nullptr;
    std::once_flag read;

    // The module and the cascades are read once, by the first thread that
    // asks; another thread asking meanwhile waits for that reading.
    void *readOnce()
    {
        std::call_once(read, [this] {
            api = plugin();
            if (api) detector = api->createFaceDetector(CORVANE_HAAR_DIR);
        });
        return detector;
    }
};

FaceDetector::FaceDetector() : m_cascades(std::make_unique<Cascades>()) {}

FaceDetector::~FaceDetector()
{
    if (m_cascades->detector) m_cascades->api->destroyFaceDetector(m_cascades->detector);
}

bool FaceDetector::isReady() const { return m_cascades->readOnce() != nullptr; }

QList<FaceFeature> FaceDetector::detect(const QImage &frame)
{
    void *detector = m_cascades->readOnce();
    if (!detector) return {};
    return m_cascades->api->detectFaces(detector, frame);
}

namespace CodeReader {

std::optional<DecodedCode> decode(const QImage &frame)
{
    if (frame.isNull()) return std::nullopt;
    const FrameAnalysisPluginApi *api = plugin();
    unsigned format = 0;
    QString text;
    if (!api || !api->decodeCode(frame, &format, &text)) return std::nullopt;
    return DecodedCode{CameraRules::barcodeFormatNumber(format), text};
}

}   // namespace CodeReader
