#pragma once
// The disk S.M.A.R.T. item: judges the internal disks by the status read at
// start-up (SmartRules), one line per disk, and decides at once.
#include "tests/common/ItemPage.h"

class QLabel;

class DiskSmartViewController : public ItemPage {
    Q_OBJECT
public:
    static ItemSpec itemSpec();
    explicit DiskSmartViewController(QWidget *parent = nullptr);

    void testSMART();
    QLabel *SmartStatusLabel() const { return m_status; }

private:
    void notAvailable();
    QLabel *m_status = nullptr;
};
