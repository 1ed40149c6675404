/*
 * Runs the camera item page. When it appears it checks for a camera, starts a capture session
 * whose frames reach frameArrived, starts a new code reader and marks the page running. Each frame
 * is scaled to the chosen preset, shown, and queued for face detection; faces come back to
 * facesFound, which moves the markers and passes under test. Decoded codes reach codeDecoded and
 * pass through CameraCheck. m_running gates all frame handling, and deallocSession clears it
 * before stopping frames, the code reader and the markers; the stop hook and the destructor both
 * call it.
 */
#include "tests/audio_camera/CameraViewController.h"
#include "core/base/AppDelegate.h"
#include "core/base/AsyncTask.h"
#include "core/base/Localized.h"
#include "core/base/Redaction.h"
#include "core/base/ZevLogSender.h"
#include "hardware/getInfo.h"
#include "platform/Camera.h"
#include "platform/CameraFrames.h"
#include "platform/Platform.h"
#include "platform/SystemInfo.h"
#include "tests/audio_camera/CameraPreview.h"
#include "tests/audio_camera/CodeCapture.h"
#include "tests/audio_camera/FrameAnalysis.h"
#include "tests/audio_camera/SystemVersion.h"
#include "tests/common/ItemPageRegistry.h"
#include <QLabel>
#include <QVBoxLayout>

ITEM_PAGE(CameraViewController, 30)

namespace {
void trace(const QString &line, unsigned level = LogLevelInfo) { ZevLogSender::sharedInstance().addLog(line, level); }

constexpr int kContinuousAutoFocus = 2;
}   // namespace

ItemSpec CameraViewController::itemSpec()
{
    return {
        .keys = {QStringLiteral("Camera")}, .logName = QStringLiteral("Camera"), .titleKey = QStringLiteral("Camera")};
}

CameraViewController::CameraViewController(QWidget *parent)
    : ItemPage(itemSpec(), parent),
      m_faceDetector(std::make_shared<FaceDetector>()),
      m_videoDataOutputQueue(QStringLiteral("VideoDataOutputQueue"))
{
    trace(QStringLiteral("Camera view did load"));
    trace(QStringLiteral("Camera view did load 09142020"));
    Redaction::consoleLog(
        QStringLiteral("%1 [Line %2] | Camera view did load 09142020").arg(QLatin1String(Q_FUNC_INFO)).arg(49));
    auto *layout = new QVBoxLayout(contentArea());
    layout->setContentsMargins(0, 0, 0, 0);
    m_hint = new QLabel(contentArea());
    m_hint->setObjectName(QStringLiteral("CameraHintLabel"));
    m_hint->setAlignment(Qt::AlignCenter);
    m_hint->setWordWrap(true);
    QFont f = m_hint->font();
    f.setPointSize(16);
    m_hint->setFont(f);
    m_preview = new CameraPreview(contentArea());
    layout->addWidget(m_hint);
    layout->addWidget(m_preview, 1);

    QString hint = QStringLiteral("UseQRCodeAndFaceDetection");
    // Both features on, or both off, keep the combined hint.
    if (FACE_DETECTION && !QR_CODE_SCAN) hint = QStringLiteral("UseFaceDetection");
    else if (!FACE_DETECTION && QR_CODE_SCAN) hint = QStringLiteral("UseQRCode");
    m_hint->setText(Localized::text(hint));

    // Start and each new visit clear the recorded failure, so only they let a code outside testing
    // pass again after a failure.
    session().setHooks({.start = [this] { m_check.reset(); },
                        .reset =
                            [this] {
                                trace(QStringLiteral("Camera view will appear 09142020"));
                                m_check.reset();
                                trace(QStringLiteral("Camera view will appear after setting _EventMonitor"));
                                trace(QStringLiteral("Camera view will appear finished"));
                            },
                        .stopOwnTimers = [this] { deallocSession(); },
                        .didAppear = [this] { viewDidAppear(); }});
    connect(&session(), &ItemSession::concluded, this, [this](ItemVerdict verdict) {
        // A Fail verdict is recorded, so CameraCheck::code refuses a code read outside testing for
        // the rest of the visit.
        if (verdict == ItemVerdict::Fail) m_check.failed();
    });
}

CameraViewController::~CameraViewController() { deallocSession(); }

// ------------------------------------------------------------ appearing

void CameraViewController::viewDidAppear()
{
    trace(QStringLiteral("Camera view did appear"));
    // A session kept from an earlier appearance is reused; only a page without one prepares
    // capture.
    if (!m_captureSession) {
        const Camera *camera = Platform::find<Camera>();
        // A missing frame service, camera service or default device ends the item as not available
        // rather than failed.
        if (!Platform::find<CameraFrames>() || !camera || !camera->defaultVideoDevice()) {
            // A Mac without a camera: nothing to examine, and no failure of the camera.
            trace(QStringLiteral("Camera: no video capture device"), LogLevelWarning);
            m_hint->setText(Localized::text(QStringLiteral("Camera_Not_Available")));
            session().setStatus(QStringLiteral("NotAvailable"));
            session().notAvailable();
            return;
        }
        trace(QStringLiteral("[self prepareCapture]"));
        if (!prepareCapture()) {
            trace(QStringLiteral("[self prepareCapture] returns FALSE"), LogLevelError);
            session().setStatus(QStringLiteral("Failed"));
            session().fail();
            return;
        }
    }
    trace(QStringLiteral("[self prepareCapture] returns true"));
    // The code reader is rebuilt and started on every appearance, even when the session was
    // reused.
    setupCodeCapture();
    const bool reading = m_codeCapture->start();
    trace(reading ? QStringLiteral("Code reader started") : QStringLiteral("Code reader did not start"));
    settingPreview(m_preview);
    readCascadesOnceSettled();
}

// The analysis module and its tens of libraries are mapped into memory as
// they load, which holds up the window's own thread starts and large
// allocations: they are read once the page has been painted and has settled.
// A frame to analyse sooner reads them itself, on the frame queue.
constexpr int CascadesAfterPaintMs = 300;

void CameraViewController::readCascadesOnceSettled()
{
    // Both flags keep this to one scheduling: a cascade read already asked for, or a wait for the
    // first paint already pending, returns at once.
    if (m_cascadesAsked || m_awaitingFirstPaint) return;
    m_awaitingFirstPaint = true;
    afterFirstPaint(this, CascadesAfterPaintMs, [this] {
        m_awaitingFirstPaint = false;
        readCascadesOnce();
    });
}

void CameraViewController::readCascadesOnce()
{
    // On a worker: a thread started while a worker loads a library waits for
    // that load, and the page's own threads are up by now.
    if (m_cascadesAsked) return;
    m_cascadesAsked = true;
    // isReady runs on a worker with the shared detector captured instead of the page, and only a
    // failure is logged.
    AsyncTask::run(
        this, [detector = m_faceDetector] { return detector->isReady(); },
        [](bool ready) {
            if (!ready) trace(QStringLiteral("Face detector: the cascades could not be read"), LogLevelError);
        });
}

// ------------------------------------------------------------ capture

bool CameraViewController::prepareCapture() { return prepare(0); }

bool CameraViewController::prepare(int depth)
{
    // m_preparations counts every attempt, the retry after consent included.
    ++m_preparations;
    trace(QStringLiteral("before captureSession init"));
    // Any earlier session is torn down first, so its frames stop before a new one starts.
    deallocSession();
    m_captureSession = new QObject(this);
    trace(QStringLiteral("after captureSession init"));
    trace(QStringLiteral("before AVCaptureDevice *device init"));
    const Camera *camera = Platform::find<Camera>();
    const std::optional<VideoDevice> device = camera ? camera->defaultVideoDevice() : std::nullopt;
    trace(QStringLiteral("before AVCaptureDeviceInput *videoInput init"));
    CameraFrames *frames = Platform::find<CameraFrames>();
    QString error;
    const bool input =
        device && frames
        && frames->start(
            device->uniqueID, m_captureSession, [this](const QImage &image) { frameArrived(image); }, &error);
    if (!input) {
        // A session without an input delivers nothing: none is kept.
        delete m_captureSession.data();
        m_captureSession = nullptr;
    }
    // A start that reports an error text ends the preparation with that text shown; no input and
    // no text is taken as missing consent.
    if (!input && !error.isEmpty()) {
        m_hint->setText(error);
        trace(QStringLiteral("videoInput error: %1").arg(error), LogLevelError);
        return false;
    }
    if (device) {
        trace(QStringLiteral("Camera modelID = %1").arg(device->modelID));
        trace(QStringLiteral("Camera uniqueID = %1").arg(device->uniqueID));
    }
    if (!input) {
        permissionFailure(depth);
        return false;
    }
    trace(QStringLiteral("before [captureSession beginConfiguration]"));
    trace(QStringLiteral("before [captureSession addInput:videoInput]"));
    const auto facts = AppDelegate::shared().deviceInfo;
    // Without machine facts the year is 0 and the model empty, which CameraRules::capturePreset
    // turns into 640x480 with an explicit size.
    const int year = facts ? facts->ProduceYear() : 0;
    const QString model = facts ? facts->sysModelID() : QString();
    trace(QStringLiteral("testDelegate.deviceInfo.ProduceYear.intValue = %1").arg(year));
    trace(QStringLiteral("testDelegate.deviceInfo.ProduceYear.intValue = %1").arg(year), LogLevelTrace);
    trace(QStringLiteral("testDelegate.deviceInfo.ModelNameFromWeb = %1")
              .arg(facts ? facts->ModelNameFromWeb() : QString()));
    m_preset = CameraRules::capturePreset(year, model, device->presets);
    trace(m_preset.explicitSize ? QStringLiteral("Set 640x480 for older macbook or 12-inch model")
                                : QStringLiteral("Set to 1280x720"));
    if (m_preset.explicitSize) trace(QStringLiteral("After Set AVCaptureSessionPreset640x480"));
    return true;
}

// No input and no error: the owner's consent is missing. A preparation made
// again from here (consent there, or granted later) never asks once more, so
// a camera that gives no input cannot keep the page preparing.
void CameraViewController::permissionFailure(int depth)
{
    trace(QStringLiteral("prepareCapture failure"), LogLevelTrace);
    const Camera *camera = Platform::find<Camera>();
    const SystemInfo *system = Platform::find<SystemInfo>();
    const bool recent =
        !system || systemVersionAtLeast(system->operatingSystemVersionString(), QStringLiteral("10.14"));
    // When systemVersionAtLeast rejects the version against 10.14, or no camera service exists,
    // only the permission hint is shown; a missing SystemInfo service counts as recent.
    if (!recent || !camera) {
        trace(QStringLiteral("AVAuthorizationStatus Fallback on earlier versions"), LogLevelError);
        m_hint->setText(Localized::text(QStringLiteral("Camera_Permission_Hint")));
        trace(QStringLiteral("Camera prepareCapture failure"), LogLevelWarning);
        return;
    }
    const auto request = [this, depth] {
        // Only the first preparation asks. When access is granted and the page still exists,
        // preparation runs once more at depth 1, which cannot ask again.
        if (depth > 0) return;
        QPointer<CameraViewController> self(this);
        Platform::find<Camera>()->requestAccess(this, [self, depth](bool granted) {
            if (self && granted) self->prepare(depth + 1);
        });
    };
    switch (camera->authorizationStatus()) {
    case int(CameraAuthorization::NotDetermined):
        trace(QStringLiteral("AVAuthorizationStatusNotDetermined"), LogLevelError);
        request();
        break;
    case int(CameraAuthorization::Restricted):
        trace(QStringLiteral("AVAuthorizationStatusRestricted"), LogLevelError);
        m_hint->setText(Localized::text(QStringLiteral("Camera_Permission_Hint")));
        request();
        break;
    case int(CameraAuthorization::Denied):
        trace(QStringLiteral("AVAuthorizationStatusDenied"), LogLevelError);
        m_hint->setText(Localized::text(QStringLiteral("Camera_Permission_Hint")));
        request();
        break;
    case int(CameraAuthorization::Authorized):
        if (depth == 0) prepare(depth + 1);   // once; its result is not used
        break;
    // An unknown status returns early, without the closing failure trace.
    default:
        trace(QStringLiteral("AVAuthorizationStatus Unknown Error"), LogLevelError);
        m_hint->setText(QStringLiteral("ERROR"));
        return;
    }
    trace(QStringLiteral("Camera prepareCapture failure"), LogLevelWarning);
}

void CameraViewController::setupCodeCapture()
{
    trace(QStringLiteral("setupCodeCapture: a new code reader on the front camera"));
    // The previous reader is deleted before a new one replaces it.
    delete m_codeCapture;
    m_codeCapture = new CodeCapture(this);
    m_codeCapture->setCaptureDevice(m_codeCapture->front());
    m_codeCapture->setFocusMode(kContinuousAutoFocus);
    m_codeCapture->setDelegate([this](const DecodedCode &code) { codeDecoded(code); });
}

void CameraViewController::settingPreview(CameraPreview *view)
{
    // Without a view or a capture session the page stays not running, so frames and face results
    // are ignored.
    if (!view || !m_captureSession) return;
    view->clear();
    m_running = true;
}

void CameraViewController::deallocSession()
{
    // m_running falls first, so frames and face results still arriving return at once in
    // frameArrived and facesFound.
    m_running = false;
    m_videoDataOutputQueue.invalidate();
    if (m_captureSession) {
        // Frames are stopped for the session before it is deleted.
        if (CameraFrames *frames = Platform::find<CameraFrames>()) frames->stop(m_captureSession);
        delete m_captureSession.data();
    }
    m_captureSession = nullptr;
    if (m_codeCapture) m_codeCapture->stop();
    m_markers.clear();
    if (m_preview) m_preview->clear();
}

// ------------------------------------------------------------ frames and codes

void CameraViewController::frameArrived(const QImage &image)
{
    if (!m_running || image.isNull()) return;
    // The session's preset decides the size of the frames it delivers.
    const QImage frame = image.size() == m_preset.size || m_preset.size.isEmpty()
                             ? image
                             : image.scaled(m_preset.size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    m_preview->setFrame(frame);
    if (!FACE_DETECTION) return;
    // The answer runs only while the queue, a member, lives: this is alive then.
    m_videoDataOutputQueue.submit(frame, [this, detector = m_faceDetector](const QImage &f) -> std::function<void()> {
        QList<FaceFeature> faces = detector->detect(f);
        return [this, faces = std::move(faces), aperture = QSizeF(f.size())] { facesFound(faces, aperture); };
    });
}

void CameraViewController::facesFound(const QList<FaceFeature> &faces, const QSizeF &aperture)
{
    if (!m_running) return;
    // Markers are scaled to the size of the picture's box for this frame size, the same box the
    // preview draws the frame in.
    m_markers.draw(faces, aperture, m_preview->pictureBox(aperture).size(), !faces.isEmpty());
    m_preview->setMarkers(m_markers.layers());
    // A face passes only under test; outside testing the markers still move.
    if (!faces.isEmpty() && CameraCheck::face(testing()) == ItemVerdict::Pass) session().pass();
}

void CameraViewController::codeDecoded(const DecodedCode &code)
{
    if (!QR_CODE_SCAN) return;
    trace(CameraRules::codeTraceLine(Localized::text(QStringLiteral("Format")), code.format,
                                     Localized::text(QStringLiteral("Content")), code.text),
          LogLevelWarning);
    // The row's status lets CameraCheck skip a row already passed and keep a recorded failure in
    // force outside testing.
    if (m_check.code(testing(), session().port().rowStatus()) == ItemVerdict::Pass) session().pass();
}

bool CameraViewController::waitForAnalysis(int timeoutMs)
{
    // Both queues are always waited on, each for up to timeoutMs, so the call can take up to twice
    // that; it returns true only when both went idle.
    const bool faces = m_videoDataOutputQueue.waitIdle(timeoutMs);
    return (m_codeCapture ? m_codeCapture->queue().waitIdle(timeoutMs) : true) && faces;
}
