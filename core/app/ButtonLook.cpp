/*
 * Gives a push button the shared look: apply sets the localized title and hands the colour to
 * setBackground, which stores the colour's name in the button's "background" property and rebuilds
 * its whole style sheet.
 */
#include "core/app/ButtonLook.h"
#include "core/base/Localized.h"
#include <QPushButton>

void ButtonLook::apply(QPushButton *button, const QString &titleKey, const QColor &background)
{
    // A null button is ignored here and in setBackground.
    if (!button) return;
    button->setText(Localized::text(titleKey));
    setBackground(button, background);
}

void ButtonLook::setBackground(QPushButton *button, const QColor &background)
{
    if (!button) return;
    // name() gives the #rrggbb form, so Idle (69, 165, 224) becomes #45a5e0.
    button->setProperty("background", background.name());
    // A disabled button is grey whatever its state's colour.
    button->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: white; font-weight: bold;"
                                         " font-size: 20pt; border: none; border-radius: 3px; padding: 4px; }"
                                         "QPushButton:disabled { background-color: %2; color: %3; }")
                              .arg(background.name(), Disabled.name(), DisabledText.name()));
}
