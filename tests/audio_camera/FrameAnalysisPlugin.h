#pragma once
// The camera item's image analysis (OpenCV's cascades, ZXing-cpp) is built as
// a module of its own and loaded the first time the camera item needs it: the
// two libraries and theirs cost the launch load time and memory it has no use
// for. Main program and module are built together with the same compiler and
// Qt, so Qt types cross between them; the version number catches a stale one.
#include "tests/audio_camera/CameraRules.h"
#include <QImage>
#include <QList>
#include <QString>

struct FrameAnalysisPluginApi {
    // A detector over the face and eye cascades in cascadeDir; nullptr when a
    // cascade could not be read.
    void *(*createFaceDetector)(const char *cascadeDir);
    void (*destroyFaceDetector)(void *detector);
    QList<FaceFeature> (*detectFaces)(void *detector, const QImage &frame);
    // The first code of any format in the frame, with the reader's format
    // bit; false when there is none.
    bool (*decodeCode)(const QImage &frame, unsigned *readerFormat, QString *text);
};

inline constexpr int FrameAnalysisPluginVersion = 1;
#define CORVANE_FRAME_ANALYSIS_ENTRY "corvaneFrameAnalysisApi"
// nullptr when the module was built for another version of this table.
extern "C" const FrameAnalysisPluginApi *corvaneFrameAnalysisApi(int version);
