#pragma once
// The battery health item: at least 60 % of the design capacity passes; the
// verdict comes at the start. Every showing lists the battery's facts and
// sends them to the exam service.
#include "tests/common/ItemPage.h"
#include <memory>

class BatteryFactsTable;
class PFSystemKitBatteryReport;

class BatteryViewController : public ItemPage {
    Q_OBJECT
public:
    static ItemSpec itemSpec();
    explicit BatteryViewController(QWidget *parent = nullptr);
    ~BatteryViewController() override;

    BatteryFactsTable *BatteryInfoTable() const { return m_table; }

private:
    std::unique_ptr<PFSystemKitBatteryReport> m_report;   // read once, when the page is made
    BatteryFactsTable *m_table;
};
