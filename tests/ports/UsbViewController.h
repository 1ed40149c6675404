#pragma once
// The USB ports item: the operator takes every USB device out, then plugs a
// device into one port after the other; the item passes when devices have
// appeared at as many ports as the machine description promises.
#include "tests/common/ItemPage.h"
#include "tests/ports/UsbCheck.h"

class QLabel;
class QTableWidget;

class UsbViewController : public ItemPage {
    Q_OBJECT
public:
    static ItemSpec itemSpec();
    explicit UsbViewController(QWidget *parent = nullptr);

    // Observer of "USBdeviceUpdated" while shown.
    void updateUsbTable();

    QTableWidget *USBdeviceTableView() const { return m_table; }
    QLabel *HintLabel() const { return m_hint; }
    const UsbCheck &check() const { return m_check; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void reloadTable();
    UsbCheck m_check;
    QTableWidget *m_table;
    QLabel *m_hint;
};
