#pragma once
// The HDMI item: the operator connects an external display; the item passes
// when a connected screen identifies itself as an HDMI sink.
#include "tests/common/ItemPage.h"
#include <QList>
#include <QVariantMap>

class QPushButton;
class QTableWidget;

class HdmiViewController : public ItemPage {
    Q_OBJECT
public:
    static ItemSpec itemSpec();
    explicit HdmiViewController(QWidget *parent = nullptr);

    // Lists the connected screens and applies the pass rule; works whether or not a test runs.
    void detectDisplayBtnPressed();
    void NotAvailableButtonPressed() { session().notAvailable(); }

    QTableWidget *DisplayTableView() const { return m_table; }
    QPushButton *detectDisplayButton() const { return m_detect; }
    const QList<QVariantMap> &displays() const { return m_rows; }

private:
    void reloadTable();
    QList<QVariantMap> m_rows;
    QTableWidget *m_table;
    QPushButton *m_detect;
};
