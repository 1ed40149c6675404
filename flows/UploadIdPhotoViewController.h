#pragma once
// Tab 6 of the recycling flow: photos of the front and the back of the
// customer's identity card from the machine's camera, sent to the partner as
// JPEG data URLs with the order's ids. The photos live in memory only, while
// the page is shown; every appearance starts with none.
#include "flows/RecyclePage.h"
#include <QByteArray>
#include <QImage>

class QProgressBar;

class UploadIdPhotoViewController : public RecyclePage {
    Q_OBJECT
public:
    explicit UploadIdPhotoViewController(QWidget *parent = nullptr);

    void initCapture();
    void takePicture(QObject *sender);
    void NextButtonClicked();
    void uploadIdfrontPictureData(const QByteArray &front, const QByteArray &back);
    void PreviousButtonClicked() { postTab(5); }
    void StartSpinning();
    void StopSpinning();

    const QByteArray &frontIdData() const { return m_front; }
    const QByteArray &backIdData() const { return m_back; }
    bool isCapturing() const { return m_capturing; }

    QLabel *TitleLabel() const { return m_title; }
    QLabel *frontIDLabel() const { return m_frontLabel; }
    QLabel *backIDLabel() const { return m_backLabel; }
    QPushButton *Shutter1() const { return m_shutter1; }
    QPushButton *Shutter2() const { return m_shutter2; }
    QLabel *preview1() const { return m_preview1; }
    QLabel *preview2() const { return m_preview2; }
    QPushButton *NextButton() const { return m_next; }
    QPushButton *PreviousButton() const { return m_previous; }
    QProgressBar *SpinningIndicator() const { return m_spinner; }
    // Why there is no live picture (no camera), else hidden.
    QLabel *CameraMessageLabel() const { return m_cameraMessage; }

protected:
    void viewWillAppear() override;
    void viewWillDisappear() override;

private:
    void frameArrived(const QImage &frame);
    void stopCapture();
    void updateNext();
    void setBusy(bool busy);
    static void showImage(QLabel *view, const QImage &image);

    QLabel *m_title = nullptr, *m_frontLabel = nullptr, *m_backLabel = nullptr, *m_preview1 = nullptr,
           *m_preview2 = nullptr, *m_cameraMessage = nullptr;
    QPushButton *m_shutter1 = nullptr, *m_shutter2 = nullptr, *m_next = nullptr, *m_previous = nullptr;
    QProgressBar *m_spinner = nullptr;
    QByteArray m_front, m_back;
    QImage m_lastFrame;
    QLabel *m_live = nullptr;   // the view that shows the live picture, if any
    bool m_capturing = false;
    bool m_uploading = false;
};
