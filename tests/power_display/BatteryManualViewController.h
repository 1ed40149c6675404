#pragma once
// The manual battery check: the operator judges the battery from its facts
// with Passed or Failed. Every showing sends the facts to the exam service.
#include "tests/common/ItemPage.h"
#include <memory>

class BatteryFactsTable;
class PFSystemKitBatteryReport;
class QPushButton;

class BatteryManualViewController : public ItemPage {
    Q_OBJECT
public:
    static ItemSpec itemSpec();
    explicit BatteryManualViewController(QWidget *parent = nullptr);
    ~BatteryManualViewController() override;

    BatteryFactsTable *BatteryInfoTable() const { return m_table; }
    QPushButton *PassButton() const { return m_pass; }
    QPushButton *FailButton() const { return m_fail; }

private:
    void setJudging(bool on);
    std::unique_ptr<PFSystemKitBatteryReport> m_report;
    BatteryFactsTable *m_table;
    QPushButton *m_pass;
    QPushButton *m_fail;
};
