#pragma once
// The live picture of the camera item with its face and eye markers. The
// picture keeps its proportions, centred on black; markers are placed in the
// picture's own box, whose origin is its top left corner.
#include "tests/audio_camera/CameraRules.h"
#include <QImage>
#include <QWidget>

class CameraPreview : public QWidget {
    Q_OBJECT
public:
    explicit CameraPreview(QWidget *parent = nullptr);

    void setFrame(const QImage &frame);
    void clear();   // black, no markers
    void setMarkers(const QList<MarkerLayer> &markers);
    const QImage &frame() const { return m_frame; }
    // The picture's box on screen for a frame of the given size.
    QRectF pictureBox(const QSizeF &frameSize) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_frame;
    QList<MarkerLayer> m_markers;
};
