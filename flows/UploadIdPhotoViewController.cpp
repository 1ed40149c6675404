/*
 * Runs the identity card photo page. Each appearance clears earlier photos and starts camera
 * frames on the next event-loop turn, showing them live in the preview m_live points at. A shutter
 * turns the latest frame into JPEG bytes for the front or the back. Next is enabled only when both
 * photos exist and no upload is running; it sends both with the order and user ids and moves to
 * tab 7 on success. Leaving the page stops the camera, drops pending replies and discards all
 * photos and frames.
 */
#include "flows/UploadIdPhotoViewController.h"
#include "core/base/AppDelegate.h"
#include "core/base/Localized.h"
#include "core/base/ZevLogSender.h"
#include "platform/CameraFrames.h"
#include "platform/Platform.h"
#include <QVBoxLayout>
#include <QBuffer>
#include <QGridLayout>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace {
QByteArray jpeg(const QImage &image)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    // Quality 50 JPEG. A failed save gives an empty array, which takePicture treats as no photo.
    if (!image.save(&buffer, "JPEG", 50)) return {};
    return data;
}

QLabel *previewView(QWidget *parent, const QString &name)
{
    auto *view = new QLabel(parent);
    view->setObjectName(name);
    view->setMinimumSize(400, 260);
    view->setAlignment(Qt::AlignCenter);
    view->setStyleSheet(QStringLiteral("background-color: rgb(40, 40, 40); color: white;"));
    view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    return view;
}
}   // namespace

UploadIdPhotoViewController::UploadIdPhotoViewController(QWidget *parent)
    : RecyclePage(QStringLiteral("UploadIdPhotoViewController"), parent)
{
    m_title = addTitle(QStringLiteral("TitleLabel"), QStringLiteral("takeIdPicture"));
    m_cameraMessage = makeLabel(this, QStringLiteral("CameraMessageLabel"), 16, true);
    m_cameraMessage->setAlignment(Qt::AlignCenter);
    m_cameraMessage->setStyleSheet(QStringLiteral("color: rgb(249, 129, 114);"));
    m_cameraMessage->hide();
    pageLayout()->addWidget(m_cameraMessage);

    auto *grid = new QGridLayout();
    m_frontLabel = makeLabel(this, QStringLiteral("frontIDLabel"), 18, true);
    m_frontLabel->setText(Localized::text(QStringLiteral("frontID")));
    m_backLabel = makeLabel(this, QStringLiteral("backIDLabel"), 18, true);
    m_backLabel->setText(Localized::text(QStringLiteral("backID")));
    m_preview1 = previewView(this, QStringLiteral("preview1"));
    m_preview2 = previewView(this, QStringLiteral("preview2"));
    m_shutter1 = new QPushButton(Localized::text(QStringLiteral("IdFrontShutter")), this);
    m_shutter1->setObjectName(QStringLiteral("Shutter1"));
    m_shutter2 = new QPushButton(Localized::text(QStringLiteral("IdBackShutter")), this);
    m_shutter2->setObjectName(QStringLiteral("Shutter2"));
    grid->addWidget(m_frontLabel, 0, 0, Qt::AlignCenter);
    grid->addWidget(m_backLabel, 0, 1, Qt::AlignCenter);
    grid->addWidget(m_preview1, 1, 0);
    grid->addWidget(m_preview2, 1, 1);
    grid->addWidget(m_shutter1, 2, 0, Qt::AlignCenter);
    grid->addWidget(m_shutter2, 2, 1, Qt::AlignCenter);
    pageLayout()->addLayout(grid, 1);

    m_spinner = new QProgressBar(this);
    m_spinner->setObjectName(QStringLiteral("SpinningIndicator"));
    // A range of 0 to 0 makes the bar an endless busy indicator.
    m_spinner->setRange(0, 0);
    m_spinner->setTextVisible(false);
    m_spinner->hide();
    pageLayout()->addWidget(m_spinner);

    m_previous = flowButton(this, QStringLiteral("PreviousButton"), QStringLiteral("Previous"), true);
    m_next = flowButton(this, QStringLiteral("NextButton"), QStringLiteral("Next"), false);
    addButtonRow({m_previous, m_next}, false);

    connect(m_shutter1, &QPushButton::clicked, this, [this] { takePicture(m_shutter1); });
    connect(m_shutter2, &QPushButton::clicked, this, [this] { takePicture(m_shutter2); });
    connect(m_next, &QPushButton::clicked, this, [this] { NextButtonClicked(); });
    connect(m_previous, &QPushButton::clicked, this, [this] { PreviousButtonClicked(); });
}

void UploadIdPhotoViewController::viewWillAppear()
{
    // No photo of an earlier visit is kept or sent again.
    m_front.clear();
    m_back.clear();
    m_preview1->clear();
    m_preview2->clear();
    m_lastFrame = QImage();
    // Live frames first go to the front preview.
    m_live = m_preview1;
    updateNext();
    // Capture starts after the current event-loop turn, and only if the page is still appeared
    // then, so a page left at once never starts the camera.
    QTimer::singleShot(0, this, [this] {
        if (isAppeared()) initCapture();
    });
}

void UploadIdPhotoViewController::viewWillDisappear()
{
    StopSpinning();
    stopCapture();
    dropPendingReplies();
    m_uploading = false;
    m_front.clear();
    m_back.clear();
    m_lastFrame = QImage();
    m_preview1->clear();
    m_preview2->clear();
}

void UploadIdPhotoViewController::initCapture()
{
    // Any running capture is stopped first, so this page never starts the camera twice.
    stopCapture();
    CameraFrames *camera = Platform::find<CameraFrames>();
    QString error;
    // Fails when no CameraFrames service is found or start returns false; only start fills error.
    const bool started = camera
                         && camera->start(
                             QString(), this, [this](const QImage &frame) { frameArrived(frame); }, &error);
    m_capturing = started;
    if (!started) {
        ZevLogSender::sharedInstance().addLog(
            QStringLiteral("identity-card photos: no camera capture (%1)")
                .arg(camera ? error.left(200) : QStringLiteral("this machine has no camera service")),
            LogLevelError);
        m_cameraMessage->setText(Localized::text(QStringLiteral("Camera_Not_Available")));
        m_cameraMessage->show();
    } else {
        m_cameraMessage->hide();
    }
    // Without capture both shutters stay disabled, so no photo can be taken.
    m_shutter1->setEnabled(started);
    m_shutter2->setEnabled(started);
}

void UploadIdPhotoViewController::stopCapture()
{
    if (!m_capturing) return;
    if (CameraFrames *camera = Platform::find<CameraFrames>()) camera->stop(this);
    m_capturing = false;
}

void UploadIdPhotoViewController::frameArrived(const QImage &frame)
{
    // Frames arriving after stopCapture, and null frames, are dropped.
    if (!m_capturing || frame.isNull()) return;
    // Kept so a shutter press encodes the newest frame.
    m_lastFrame = frame;
    if (m_live) showImage(m_live, frame);
}

void UploadIdPhotoViewController::showImage(QLabel *view, const QImage &image)
{
    // Fills the view, keeps the picture's proportions and cuts its edges.
    const QSize size = view->size();
    QPixmap p = QPixmap::fromImage(image.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
    const QRect crop((p.width() - size.width()) / 2, (p.height() - size.height()) / 2, size.width(), size.height());
    view->setPixmap(p.copy(crop));
}

void UploadIdPhotoViewController::takePicture(QObject *sender)
{
    const bool front = sender == m_shutter1;
    // Only the two shutters count, and nothing is taken without capture or during an upload.
    if ((!front && sender != m_shutter2) || !m_capturing || m_uploading) return;
    // With no frame yet, or a failed encode, nothing is stored, and any earlier photo of that side
    // stays.
    const QByteArray data = m_lastFrame.isNull() ? QByteArray() : jpeg(m_lastFrame);
    if (!data.isEmpty()) {
        // A front photo freezes the front preview on it and moves the live picture to the back
        // preview. A back photo stops the live display altogether.
        if (front) {
            m_front = data;
            showImage(m_preview1, m_lastFrame);
            m_live = m_preview2;
        } else {
            m_back = data;
            showImage(m_preview2, m_lastFrame);
            m_live = nullptr;
        }
    }
    updateNext();
}

void UploadIdPhotoViewController::updateNext()
{
    // Both sides are needed: a front photo alone keeps Next disabled.
    setFlowEnabled(m_next, !m_front.isEmpty() && !m_back.isEmpty() && !m_uploading);
}

void UploadIdPhotoViewController::setBusy(bool busy)
{
    // While busy, m_uploading blocks the shutters and a second Next, and Previous is disabled.
    m_uploading = busy;
    busy ? StartSpinning() : StopSpinning();
    m_previous->setEnabled(!busy);
    updateNext();
}

void UploadIdPhotoViewController::NextButtonClicked()
{
    if (m_front.isEmpty() || m_back.isEmpty() || m_uploading) return;
    uploadIdfrontPictureData(m_front, m_back);
}

void UploadIdPhotoViewController::uploadIdfrontPictureData(const QByteArray &front, const QByteArray &back)
{
    const AppDelegate &d = AppDelegate::shared();
    // No request goes out unless both ids pass RecycleRules::isId; alertFailure then gets a
    // default reply.
    if (!RecycleRules::isId(d.orderID) || !RecycleRules::isId(d.userID)) {
        alertFailure(QStringLiteral("Recycle_No_Order"), {});
        return;
    }
    setBusy(true);
    send(RecycleRules::PicturesPath, RecycleRules::picturesBody(d.orderID, d.userID, front, back),
         QStringLiteral("post_idcard_picture_pelmora.watermark"), [this](const RecycleRules::Reply &reply) {
             // Busy ends on every reply kind. Only Accepted moves on; any other kind is reported,
             // and both photos stay for another try.
             setBusy(false);
             if (reply.kind == RecycleRules::Reply::Accepted) {
                 postTab(7);
                 return;
             }
             alertFailure(QStringLiteral("Recycle_Upload_Failed"), reply);
         });
}

void UploadIdPhotoViewController::StartSpinning() { m_spinner->show(); }

void UploadIdPhotoViewController::StopSpinning() { m_spinner->hide(); }
