#pragma once
// The shared look of the two-state buttons of the top bar and the left pane:
// white bold 20-point title on blue (idle) or salmon (active).
#include <QColor>
#include <QString>

class QPushButton;

namespace ButtonLook {
inline const QColor Idle(69, 165, 224);
inline const QColor Active(249, 129, 114);
inline const QColor Disabled(211, 211, 211);
inline const QColor DisabledText(128, 128, 128);
// Title from a localized key, background colour.
void apply(QPushButton *button, const QString &titleKey, const QColor &background);
void setBackground(QPushButton *button, const QColor &background);
}
