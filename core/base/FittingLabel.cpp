/*
 * A label that sizes and paints its text so that it never asks for more width than it is given. A
 * non-wrapping label elides at the right. A wrapping label is laid out by wrappedHeight with
 * breaks at word boundaries or anywhere, so a word longer than the width is split. heightForWidth
 * and paintEvent measure with the same layout, so the height that is asked for matches what is
 * drawn.
 */
#include "core/base/FittingLabel.h"
#include <QPainter>
#include <cmath>
#include <QStyle>
#include <QTextLayout>
#include <QTextOption>

namespace {
QTextOption wrapping(Qt::Alignment alignment)
{
    // Only the horizontal bits go to the text option; paintEvent places the text vertically
    // itself.
    QTextOption option(alignment & Qt::AlignHorizontal_Mask);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

// The height of text laid out in lines of width.
qreal wrappedHeight(const QString &text, const QFont &font, Qt::Alignment alignment, qreal width)
{
    QTextLayout layout(text, font);
    layout.setTextOption(wrapping(alignment));
    layout.beginLayout();
    qreal height = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // A width of at least 1 keeps the layout producing lines when margins leave no room.
        line.setLineWidth(qMax<qreal>(1, width));
        height += line.height();
    }
    layout.endLayout();
    return height;
}
}   // namespace

int FittingLabel::extraWidth() const
{
    const QMargins m = contentsMargins();
    return m.left() + m.right() + 2 * margin();
}

int FittingLabel::extraHeight() const
{
    const QMargins m = contentsMargins();
    return m.top() + m.bottom() + 2 * margin();
}

QSize FittingLabel::minimumSizeHint() const
{
    // The minimum is one average character and one line plus margins, which lets a layout shrink
    // the label far below its text width.
    return QSize(extraWidth() + fontMetrics().averageCharWidth(), extraHeight() + fontMetrics().height());
}

QSize FittingLabel::sizeHint() const
{
    // The whole text on one line is what it would like; it takes less.
    const QSize full = QLabel::sizeHint();
    if (!wordWrap()) return full;
    return QSize(full.width(), heightForWidth(full.width()));
}

int FittingLabel::heightForWidth(int width) const
{
    if (!wordWrap()) return QLabel::heightForWidth(width);
    const qreal h = wrappedHeight(text(), font(), alignment(), width - extraWidth());
    // Rounding up keeps a fractional last line from being cut, and an empty text still gets one
    // line of height.
    return qMax(fontMetrics().height(), int(std::ceil(h))) + extraHeight();
}

QString FittingLabel::shownText() const
{
    if (wordWrap()) return text();
    // Elision uses the contents width minus the margin on both sides, the same area paintEvent
    // draws in.
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width() - 2 * margin());
}

void FittingLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    if (!wordWrap()) {
        style()->drawItemText(&painter, area, int(alignment()), palette(), isEnabled(), shownText(), foregroundRole());
        return;
    }
    const qreal h = wrappedHeight(text(), font(), alignment(), area.width());
    QRectF box(area);
    // Vertical centring or bottom alignment moves the box's top by the measured text height;
    // otherwise the text starts at the area's top.
    if (alignment() & Qt::AlignVCenter) box.setTop(area.top() + (area.height() - h) / 2);
    else if (alignment() & Qt::AlignBottom) box.setTop(area.bottom() - h);
    painter.setFont(font());
    painter.drawText(box, text(), wrapping(alignment()));
}
