/*
 * Paints and drives a horizontal slider whose knob centre follows the pointer. knobRect maps a
 * value to the knob's left edge as its fraction of (width - KnobSize), and valueAt inverts that
 * after taking off half a knob. With width 220, range 0 to 100 and value 50, the knob spans x 100
 * to 120, and a press at x 110 gives (110 - 10) / 200 = 0.5, so the value is 50. paintEvent draws
 * the track, then its fill up to the knob's centre, then the knob on top.
 */
#include "core/base/CustomSlider.h"
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

CustomSlider::CustomSlider(Qt::Orientation orientation, QWidget *parent) : QSlider(orientation, parent)
{
    // The knob is centred on the height minus KnobSize, so a shorter control would push it above
    // the top edge.
    setMinimumHeight(KnobSize);
}

QRect CustomSlider::knobRect(double value, double minimum, double maximum, std::optional<QRectF> bounds)
{
    const float width = bounds ? float(bounds->width()) : 0.0f;
    const float height = bounds ? float(bounds->height()) : 0.0f;
    const float originY = bounds ? float(bounds->y()) : 0.0f;
    // An empty range has its knob at the start.
    const float fraction = maximum > minimum ? float((value - minimum) / (maximum - minimum)) : 0.0f;
    const int x = int(std::lroundf(fraction * (width - float(KnobSize))));
    const int y = int(std::lroundf((height - float(KnobSize)) / 2.0f + originY));
    return {x, y, KnobSize, KnobSize};
}

QRect CustomSlider::knobRectFlipped() const { return knobRect(value(), minimum(), maximum(), QRectF(rect())); }

void CustomSlider::setTrackColors(const QColor &track, const QColor &fill)
{
    m_track = track;
    m_fill = fill;
    update();
}

void CustomSlider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect knob = knobRectFlipped();
    const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
    QColor track = m_track.isValid() ? m_track : palette().color(group, QPalette::Mid);
    QColor fill = m_fill.isValid() ? m_fill : palette().color(group, QPalette::Highlight);
    QColor knobFill = knobColor();
    if (!isEnabled()) {
        // A disabled slider dims the track, the fill and the knob alike to 40% opacity.
        for (QColor *c : {&track, &fill, &knobFill}) c->setAlphaF(0.4f);
    }
    const qreal trackHeight = 6;
    // The bar spans the full width and is centred on the knob's vertical centre.
    const QRectF bar(0, knob.center().y() + 0.5 - trackHeight / 2, width(), trackHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(track);
    painter.drawRoundedRect(bar, 3, 3);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(bar.left(), bar.top(), knob.center().x() + 0.5, bar.height()), 3, 3);
    // Only the track is antialiased; the knob is filled as a hard-edged square.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(knob, knobFill);
}

int CustomSlider::valueAt(double x) const
{
    const double track = double(width() - KnobSize);
    // Clamping makes any press left of the first half-knob give minimum() and any press past the
    // end give maximum(); a control no wider than the knob always yields minimum().
    const double fraction = track > 0 ? std::clamp((x - KnobSize / 2.0) / track, 0.0, 1.0) : 0.0;
    return minimum() + int(std::lround(fraction * (maximum() - minimum())));
}

void CustomSlider::mousePressEvent(QMouseEvent *event)
{
    // Buttons other than the left one keep QSlider's own handling.
    if (event->button() != Qt::LeftButton) {
        QSlider::mousePressEvent(event);
        return;
    }
    // Marking the slider down is what lets mouseMoveEvent and mouseReleaseEvent take over the
    // drag.
    setSliderDown(true);
    setValue(valueAt(event->position().x()));
    event->accept();
}

void CustomSlider::mouseMoveEvent(QMouseEvent *event)
{
    if (!isSliderDown()) {
        QSlider::mouseMoveEvent(event);
        return;
    }
    setValue(valueAt(event->position().x()));
    event->accept();
}

void CustomSlider::mouseReleaseEvent(QMouseEvent *event)
{
    if (!isSliderDown() || event->button() != Qt::LeftButton) {
        QSlider::mouseReleaseEvent(event);
        return;
    }
    setValue(valueAt(event->position().x()));
    // The final value is set while the slider is still down, so it is in place before the release
    // is reported.
    setSliderDown(false);
    event->accept();
}
