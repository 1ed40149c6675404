#pragma once
// The battery drain item: 300 seconds of full processor load on battery may
// cost at most 10 % of the full-charge capacity. The battery is sampled every
// 3 seconds while the test runs; rules and readings live in
// BatteryDrainMeasurement.
#include "tests/common/ItemPage.h"
#include "tests/power_display/LoadMeasurements.h"
#include <memory>

class QLabel;

class BatteryTestViewController : public ItemPage {
    Q_OBJECT
public:
    static ItemSpec itemSpec();
    explicit BatteryTestViewController(QWidget *parent = nullptr);
    ~BatteryTestViewController() override;

    BatteryDrainMeasurement &measurement() { return m_measurement; }
    QLabel *CapacityLabel() const { return m_values[0]; }
    // One sample while testing.
    void checkPassCondition();

private:
    void getChargeInfo();
    void showValues();
    // The verdict at the countdown's end; MovedOn when the load never ran.
    ItemVerdict verdict();
    BatteryDrainMeasurement m_measurement;
    std::unique_ptr<TickSource> m_ticks;
    QLabel *m_values[4] = {};
    quint64 m_sheet = 0;   // the sheet whose answer may still act
};
