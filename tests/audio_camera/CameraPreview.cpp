/*
 * Paints the latest camera frame, scaled into a centred box that keeps its proportions, on black.
 * The visible markers are drawn as outlines whose frames are offset from that box's top left
 * corner.
 */
#include "tests/audio_camera/CameraPreview.h"
#include <QPainter>

CameraPreview::CameraPreview(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("preView"));
    setMinimumSize(320, 180);
    // paintEvent fills the whole widget black first, so Qt need not clear it beforehand.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CameraPreview::setFrame(const QImage &frame)
{
    m_frame = frame;
    update();
}

void CameraPreview::clear()
{
    m_frame = QImage();
    m_markers.clear();
    update();
}

void CameraPreview::setMarkers(const QList<MarkerLayer> &markers)
{
    m_markers = markers;
    update();
}

QRectF CameraPreview::pictureBox(const QSizeF &frameSize) const
{
    if (frameSize.isEmpty()) return QRectF(rect());
    // Example: a 400x300 widget and a 1280x720 frame give a 400x225 box at y 37.5; an empty frame
    // size gives the whole widget.
    const QSizeF fitted = frameSize.scaled(QSizeF(width(), height()), Qt::KeepAspectRatio);
    return QRectF(QPointF((width() - fitted.width()) / 2.0, (height() - fitted.height()) / 2.0), fitted);
}

void CameraPreview::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (m_frame.isNull()) return;
    const QRectF box = pictureBox(QSizeF(m_frame.size()));
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(box, m_frame);
    p.translate(box.topLeft());
    p.setBrush(Qt::NoBrush);
    for (const MarkerLayer &m : std::as_const(m_markers)) {
        if (m.hidden) continue;
        const bool face = m.name == FaceMarkers::FaceLayer;
        p.setPen(QPen(face ? QColor(255, 214, 10) : QColor(230, 40, 40), face ? 3 : 2));
        p.drawRect(m.frame);
    }
}
