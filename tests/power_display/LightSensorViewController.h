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
    explicit LightSensorViewController(QWidget *parent = nullptr);
    ~LightSensorViewController() override;

    void updateInfo();

    const LightSensorRules &rules() const { return m_rules; }
    const AmbientLightReader &reader() const { return m_reader; }
    bool checking() const { return m_ticks && m_ticks->active(); }
    bool picturesShown() const;
    QLabel *AmbientBrightnessLabel() const { return m_value; }

private:
    void makeTimers();
    void start();
    void stop();
    void sheetClosed();
    void apply(ItemVerdict verdict);

    LightSensorRules m_rules;
    std::unique_ptr<TickSource> m_readerTicks;   // the reader's poll, every 0.1 s
    std::unique_ptr<TickSource> m_ticks;   // the check, every 0.1 s
    AmbientLightReader m_reader;
    QLabel *m_caption = nullptr;
    QLabel *m_value = nullptr;
    QLabel *m_warning = nullptr;
    QLabel *m_hand = nullptr;
    QLabel *m_front = nullptr;
};
