#pragma once
// The charge port item: the operator connects the power adapter; the item
// passes once the power sources say the machine runs on external power, and
// sends the adapter's description as its exam log.
#include "tests/common/ItemPage.h"
#include <memory>

class QLabel;

class ChargePortViewController : public ItemPage {
    Q_OBJECT
public:
    static ItemSpec itemSpec();
    explicit ChargePortViewController(QWidget *parent = nullptr);
    ~ChargePortViewController() override;

    // One poll of the power sources.
    void getChargeInfo();
    // Reports the item as not available and hands over in a run.
    void NotAvailableButtonPressed() { session().notAvailable(); }

    QLabel *ChargePortStatusLabel() const { return m_status; }
    bool polling() const { return m_ticks->active(); }

private:
    void startPoll();
    std::unique_ptr<TickSource> m_ticks;
    QLabel *m_status;
};
