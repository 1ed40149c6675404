#pragma once
// The Force Touch item: pressure events fill the slots 0.0 to 1.0 in steps of
// 0.1; the run passes when slots 0 to 9 have all been reached
// (ForceTouchSlots). Level bars show the last pressure. Pressure comes from
// the simulated Mac; Linux gives an application no trackpad pressure.
#include "tests/common/ItemPage.h"
#include "tests/input/InputRules.h"
#include <memory>
#include <optional>

class QLabel;

class ForceTouchViewController : public ItemPage {
    Q_OBJECT
public:
    static constexpr int LevelBars = 50;
    static ItemSpec itemSpec();
    explicit ForceTouchViewController(QWidget *parent = nullptr);

    const ForceTouchSlots &pressureSlots() const { return m_slots; }
    bool monitoring() const { return m_monitoring; }
    int barsLit() const { return m_barsLit; }
    QLabel *tfForceTouchPressure() const { return m_message; }

    void pressureEvent(float pressure);
    void setPressureImage();

private:
    void start();
    void stopMonitor();

    ForceTouchSlots m_slots;
    std::optional<float> m_pressure;
    bool m_monitoring = false;
    int m_barsLit = 0;
    QList<QLabel *> m_levelArray;
    QLabel *m_message = nullptr;
    std::unique_ptr<TickSource> m_metesTimer;   // redraws the bars every 0.05 s
};
