#pragma once
// The SD card reader item: the operator takes cards and USB devices out, then
// inserts a card; the page probes the registry once a second until it sees one.
// A model without a slot is not available.
#include "tests/common/ItemPage.h"
#include <memory>

class QLabel;

class SdCardViewController : public ItemPage {
    Q_OBJECT
public:
    static ItemSpec itemSpec();
    explicit SdCardViewController(QWidget *parent = nullptr);
    ~SdCardViewController() override;

    void detectSDXC();
    void updateSDinfo();
    void getSDXCInfo();
    void getAppleSDXCInfo();
    void NotAvailableButtonPressed();

    QLabel *SdCardInfoLabel() const { return m_info; }
    bool detecting() const { return m_ticks->active(); }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void cardFound();
    std::unique_ptr<TickSource> m_ticks;
    QLabel *m_info;
};
