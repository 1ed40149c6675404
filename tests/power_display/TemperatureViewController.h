#pragma once
// The temperature item: the processor under full load must warm by more than
// 5 °C within 60 seconds. The page shows every temperature sensor and two live
// charts; its rules and readings live in TemperatureMeasurement.
#include "tests/common/ItemPage.h"
#include "tests/power_display/LoadMeasurements.h"
#include <memory>

class TemperaturePanel;

class TemperatureViewController : public ItemPage {
    Q_OBJECT
public:
    static ItemSpec itemSpec();
    explicit TemperatureViewController(QWidget *parent = nullptr);
    ~TemperatureViewController() override;

    TemperatureMeasurement &measurement() { return m_measurement; }
    TemperaturePanel *panel() const { return m_panel; }
    // One second of the page: the refresh, then the pass check.
    void updateInfo();

private:
    void onGuard();
    void upload(int result);
    TemperatureMeasurement m_measurement;
    std::unique_ptr<TickSource> m_ticks;
    TemperaturePanel *m_panel;
};
