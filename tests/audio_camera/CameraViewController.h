#pragma once
// The camera item: the live picture of the default camera with face and eye
// markers, and a code reader on the front camera beside it. A face seen under
// test passes the item, and so does any decoded code (also before Start);
// the time-out, Fail or a camera that cannot be prepared fails it. A machine
// without a camera (or without camera frames) has the item not available.
//
// Frames arrive on the main thread; faces are looked for on the queue
// "VideoDataOutputQueue" and every marker and decision is made back on the
// main thread. Answers for frames taken before the page left are dropped.
#include "tests/audio_camera/CameraRules.h"
#include "tests/audio_camera/FrameQueue.h"
#include "tests/common/ItemPage.h"
#include <QPointer>
#include <memory>

class CameraPreview;
class CodeCapture;
class FaceDetector;
class QLabel;
struct DecodedCode;

class CameraViewController : public ItemPage {
    Q_OBJECT
public:
    static ItemSpec itemSpec();
    explicit CameraViewController(QWidget *parent = nullptr);
    ~CameraViewController() override;

    bool prepareCapture();
    void setupCodeCapture();
    void settingPreview(CameraPreview *view);
    void deallocSession();
    static QString barcodeFormatToString(int format) { return CameraRules::barcodeFormatToString(format); }

    QLabel *CameraHintLabel() const { return m_hint; }
    CameraPreview *preView() const { return m_preview; }
    CodeCapture *codeCapture() const { return m_codeCapture; }
    bool hasCaptureSession() const { return m_captureSession != nullptr; }
    bool sessionRunning() const { return m_running; }
    const CapturePreset &preset() const { return m_preset; }
    const FaceMarkers &markers() const { return m_markers; }
    // How often the capture was prepared since the page was made (tests).
    int preparations() const { return m_preparations; }
    // Waits until the frame in analysis (faces and codes) has been answered (tests).
    bool waitForAnalysis(int timeoutMs);

private:
    bool prepare(int depth);
    void permissionFailure(int depth);
    void viewDidAppear();
    void readCascadesOnceSettled();
    void readCascadesOnce();
    void frameArrived(const QImage &frame);
    void facesFound(const QList<FaceFeature> &features, const QSizeF &aperture);
    void codeDecoded(const DecodedCode &code);

    const bool FACE_DETECTION = true;
    const bool QR_CODE_SCAN = true;
    QLabel *m_hint = nullptr;
    CameraPreview *m_preview = nullptr;
    QPointer<QObject> m_captureSession;   // receives the frames; nullptr: no session
    bool m_running = false;   // the session runs with its preview
    bool m_cascadesAsked = false;
    bool m_awaitingFirstPaint = false;
    CapturePreset m_preset;
    CameraCheck m_check;
    FaceMarkers m_markers;
    CodeCapture *m_codeCapture = nullptr;
    int m_preparations = 0;
    std::shared_ptr<FaceDetector> m_faceDetector;   // used on the frame queue only
    FrameQueue m_videoDataOutputQueue;
};
