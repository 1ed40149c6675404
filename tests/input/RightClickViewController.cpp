/*
 * Builds a row of four hint labels above the click page's content, all hidden at first. Each start
 * reads the trackpad's corner secondary-click setting and maps it through ClickRule to a gesture.
 * It shows that gesture's label with the trackpad label, then opens a sheet carrying the gesture's
 * hint text. Closing the sheet hides the labels again, and so does a reset.
 */
#include "tests/input/RightClickViewController.h"
#include "core/base/Alerts.h"
#include "core/base/Localized.h"
#include "platform/Platform.h"
#include "platform/InputEvents.h"
#include "platform/UserDefaults.h"
#include "tests/common/ItemPageRegistry.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>

ITEM_PAGE(RightClickViewController, 240)

RightClickViewController::RightClickViewController(QWidget *parent)
    : ClickViewController(itemSpec(), MouseButton::Right, QStringLiteral("rightMouseLabel"), parent)
{
    auto *row = new QHBoxLayout();
    // The order must match m_pictures, because showPictures indexes the labels by gesture value
    // minus one.
    const char *keys[4] = {"RightClick_Hint_TwoFinger", "RightClick_Hint_LeftCorner", "RightClick_Hint_RightCorner",
                           "TouchPad_Hint_Trackpad"};
    for (int i = 0; i < 4; ++i) {
        m_pictures[i] = new QLabel(Localized::text(QString::fromLatin1(keys[i])), contentArea());
        m_pictures[i]->setAlignment(Qt::AlignCenter);
        m_pictures[i]->setStyleSheet(QStringLiteral("border: 1px dashed #999; padding: 8px;"));
        m_pictures[i]->hide();
        row->addWidget(m_pictures[i]);
    }
    // Inserted at index 0 so the hints sit above the click content; this happens only when the
    // content layout is a QBoxLayout.
    if (auto *box = qobject_cast<QBoxLayout *>(contentArea()->layout())) box->insertLayout(0, row);
}

bool RightClickViewController::trackpadPictureShown() const { return !m_pictures[3]->isHidden(); }

void RightClickViewController::showPictures(ClickRule::Gesture gesture)
{
    m_shown = gesture;
    for (QLabel *p : m_pictures) p->hide();
    if (gesture == ClickRule::Gesture::None) return;
    // The gesture's integer value picks the label. For example, value 2 shows m_pictures[1], the
    // left-corner label, and the trackpad label is shown alongside it.
    m_pictures[int(gesture) - 1]->show();
    m_pictures[3]->show();
}

void RightClickViewController::startItem()
{
    // Read afresh at every start: a setting changed between runs takes effect.
    m_setting = Platform::userDefaults().value(QStringLiteral("com.apple.AppleMultitouchTrackpad"),
                                               QStringLiteral("TrackpadCornerSecondaryClick"));
    const ClickRule::Gesture g = ClickRule::gestureFor(m_setting);
    showPictures(g);
    const QString key = ClickRule::hintTextKey(g);
    Alerts::beginSheet(this,
                       {Localized::text(QStringLiteral("ALERT_RightClick")),
                        key.isEmpty() ? QString() : Localized::text(key),
                        {},
                        true},
                       [this](int) { showPictures(ClickRule::Gesture::None); });
}
