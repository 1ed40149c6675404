#pragma once
// The Touch Bar item: a test bar with one slider goes on the Touch Bar and
// the Control Strip is emptied for the run; dragging the slider to 100 passes
// (TouchBarRules). The settings are put back when the run ends or the page is
// left, and the test bar leaves with the page. On the simulated Mac a strip on
// the page stands for the bar.
#include "tests/common/ItemPage.h"
#include "tests/input/InputRules.h"
#include <optional>

class QProgressBar;
class QSlider;

class TouchBarViewController : public ItemPage {
    Q_OBJECT
public:
    static const char *const ControlStripDomain;
    static ItemSpec itemSpec();
    explicit TouchBarViewController(QWidget *parent = nullptr);
    ~TouchBarViewController() override;

    QProgressBar *Indicator() const { return m_indicator; }
    QSlider *strip() const { return m_strip; }
    bool controlStripChanged() const { return m_changedStrip; }
    void touchBarSliderTouched(double value);

private:
    void start();
    void showTestBar();
    void removeTestBar();
    void restoreControlStrip();

    TouchBarRules m_rules;
    std::optional<QVariantMap> m_savedStrip;   // the settings when the page was made; none: there were none
    bool m_changedStrip = false;   // emptied by a run and not yet written back
    QProgressBar *m_indicator = nullptr;
    QWidget *m_stripFrame = nullptr;
    QSlider *m_strip = nullptr;
};
