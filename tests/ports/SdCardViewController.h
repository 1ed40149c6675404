#pragma once
// The SD card reader item: the operator takes cards and USB devices out, then
// inserts a card; the page probes the registry once a second until it sees one.
// A model without a slot is not available.
#include "tests/common/ItemPage.h"
#include <QStringList>
#include <memory>

class QLabel;

class SdCardViewController : public ItemPage {
    Q_OBJECT
public:
    static ItemSpec itemSpec();
    explicit SdCardViewController(QWidget *parent = nullptr);
    ~SdCardViewController() override;

    // Runs the three probes; a probe whose registry query fails leaves the
    // other to find the card, and only with both failing is the item not available.
    void detectSDXC();
    void updateSDinfo();
    // Each false when its registry query itself failed.
    bool getSDXCInfo();
    bool getAppleSDXCInfo();
    void NotAvailableButtonPressed();

    QLabel *SdCardInfoLabel() const { return m_info; }
    bool detecting() const { return m_ticks->active(); }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void cardFound();
    void queryFailed(const QString &logLine);
    std::unique_ptr<TickSource> m_ticks;
    QLabel *m_info;
    QStringList m_failedQueries;   // logged in this run, each once
};
