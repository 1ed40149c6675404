#pragma once
// The fan item: under full processor load every fan must speed up by more
// than the exam's target (or, with a target of 0, be seen running at ten
// checks) within 300 seconds. Rules and readings live in FanMeasurement.
#include "tests/common/ItemPage.h"
#include "tests/power_display/LoadMeasurements.h"
#include <memory>

class FanPanel;
class QLabel;

class FanViewController : public ItemPage {
    Q_OBJECT
public:
    static ItemSpec itemSpec();
    explicit FanViewController(QWidget *parent = nullptr);
    ~FanViewController() override;

    FanMeasurement &measurement() { return *m_measurement; }
    FanPanel *panel() const { return m_panel; }
    void updateInfo();

private:
    void onGuard(bool atStart);
    void upload(int result);
    std::unique_ptr<FanMeasurement> m_measurement;
    std::unique_ptr<TickSource> m_ticks;
    FanPanel *m_panel;
    QLabel *m_hint;
    bool m_startGuard = false;
};
