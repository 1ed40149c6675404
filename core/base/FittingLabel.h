#pragma once
// A plain-text label that never asks for more width than it is given, so
// that a long value (a price, a name from outside) cannot widen the window:
// one line is elided at the right; a wrapping label breaks a word that is
// too long for its width.
#include <QLabel>

class FittingLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return wordWrap(); }
    int heightForWidth(int width) const override;
    // The text as drawn at the label's present width.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int extraWidth() const;
    int extraHeight() const;
};
