#pragma once
// A stand-in item page: the operator judges the item with Pass and Fail
// buttons (or Not available); the countdown fails it when it runs out. Used
// until the item's own measurement page is built.
#include "tests/common/ItemPage.h"

class QPushButton;
class QLabel;

class SimpleItemViewController : public ItemPage {
    Q_OBJECT
public:
    explicit SimpleItemViewController(const ItemSpec &spec, QWidget *parent = nullptr);

    QPushButton *passButton() const { return m_pass; }
    QPushButton *failButton() const { return m_fail; }
    QPushButton *notAvailableButton() const { return m_na; }

    // The item lacks its part: not available, and the run goes on.
    void NotAvailableButtonPressed() { session().notAvailable(); }

private:
    void setJudging(bool on);
    QLabel *m_hint = nullptr;
    QPushButton *m_pass = nullptr;
    QPushButton *m_fail = nullptr;
    QPushButton *m_na = nullptr;
};
