#pragma once
// A slider with a flat knob of its own: 20 x 20, filled with one blue, no
// border, shadow or bezel, over a thin track filled up to the knob.
#include <QColor>
#include <QRect>
#include <QSlider>
#include <optional>

class CustomSlider : public QSlider {
    Q_OBJECT
public:
    explicit CustomSlider(Qt::Orientation orientation, QWidget *parent = nullptr);

    static constexpr int KnobSize = 20;
    static QColor knobColor() { return QColor::fromRgb(69, 165, 224); }
    // The knob for a value within [minimum, maximum] on a control of the given
    // bounds (none: width and height count as 0): x the value's fraction of
    // (width - 20), y centred on the bounds, each to the nearest whole number
    // (halves away from zero, in single precision).
    static QRect knobRect(double value, double minimum, double maximum, std::optional<QRectF> bounds);
    QRect knobRectFlipped() const;
    // The track and its filled part (default: the palette's mid and highlight colours).
    void setTrackColors(const QColor &track, const QColor &fill);

protected:
    void paintEvent(QPaintEvent *event) override;
    // The knob's centre follows the pointer, so a press anywhere on the track
    // takes the value under it.
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int valueAt(double x) const;
    QColor m_track;
    QColor m_fill;
};
