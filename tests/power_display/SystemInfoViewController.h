#pragma once
// The system-information item: the machine's identity, hardware and volume
// facts in three tables, then four questions the operator confirms (model,
// production year and week, disk capacity, memory). All four confirmed
// pass; one "Wrong" fails.
#include "tests/common/ItemPage.h"
#include "tests/power_display/SystemInfoRules.h"

class QTableWidget;

class SystemInfoViewController : public ItemPage {
    Q_OBJECT
public:
    static ItemSpec itemSpec();
    explicit SystemInfoViewController(QWidget *parent = nullptr);

    void askSystemInfo();
    void reloadTables();

    QTableWidget *infoTable1() const { return m_table1; }
    QTableWidget *infoTable2() const { return m_table2; }
    QTableWidget *diskTable() const { return m_disks; }
    const SystemInfoConfirmation &confirmation() const { return m_chain; }
    // The facts the questions show, as the machine gives them now.
    static SystemFacts currentFacts();
    static QList<VolumeFacts> currentVolumes();

private:
    void answered(int response);
    SystemInfoConfirmation m_chain;
    QList<SystemQuestion> m_questions;
    QTableWidget *m_table1 = nullptr;
    QTableWidget *m_table2 = nullptr;
    QTableWidget *m_disks = nullptr;
};
