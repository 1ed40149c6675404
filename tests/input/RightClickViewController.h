#pragma once
// The right click item: the trackpad's secondary click on the page passes it.
// Each start reads the trackpad's secondary-click setting and shows the hint
// for the gesture it selects.
#include "tests/input/ClickViewController.h"

class RightClickViewController : public ClickViewController {
    Q_OBJECT
public:
    static ItemSpec itemSpec() { return clickSpec(QStringLiteral("RightClick"), QStringLiteral("Right Click")); }
    explicit RightClickViewController(QWidget *parent = nullptr);

    QVariant userDefaultsValue() const { return m_setting; }
    // The pictures shown now: gesture picture and trackpad picture.
    ClickRule::Gesture shownGesture() const { return m_shown; }
    bool trackpadPictureShown() const;

protected:
    void startItem() override;
    void resetItem() override { showPictures(ClickRule::Gesture::None); }

private:
    void showPictures(ClickRule::Gesture gesture);
    QVariant m_setting;
    ClickRule::Gesture m_shown = ClickRule::Gesture::None;
    QLabel *m_pictures[4] = {};   // two-finger, left corner, right corner, trackpad
};
