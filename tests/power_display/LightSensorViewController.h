#pragma once
// The ambient light sensor item: after an instruction sheet the page reads the
// ambient-light controller every 0.1 s and shows the reading in lux; five
// changes of the shown value pass. Without a controller it watches the
// display brightness instead (41 changes pass). A read error of the
// controller makes the item not available; the application goes on.
#include "tests/common/ItemPage.h"
#include "tests/power_display/LightSensorRules.h"
#include <memory>

class QLabel;

class LightSensorViewController : public ItemPage {
    Q_OBJECT
public:
    static ItemSpec itemSpec();
    // updateTicks: the 0.1 s check, readerTicks: the reader's poll (timers
    // when null; tests pass ManualTicks). Not owned.
    explicit LightSensorViewController(QWidget *parent = nullptr, TickSource *updateTicks = nullptr,
                                       TickSource *readerTicks = nullptr);
    ~LightSensorViewController() override;

    void updateInfo();

    const LightSensorRules &rules() const { return m_rules; }
    const AmbientLightReader &reader() const { return m_reader; }
    bool checking() const { return m_ticks->active(); }
    bool picturesShown() const;
    QLabel *AmbientBrightnessLabel() const { return m_value; }

private:
    void start();
    void stop();
    void sheetClosed();
    void apply(ItemVerdict verdict);

    LightSensorRules m_rules;
    std::unique_ptr<TickSource> m_ownTicks;
    TickSource *m_ticks;
    AmbientLightReader m_reader;
    QLabel *m_caption = nullptr;
    QLabel *m_value = nullptr;
    QLabel *m_warning = nullptr;
    QLabel *m_hand = nullptr;
    QLabel *m_front = nullptr;
};
