#pragma once
// The headphone jack item: passes once the default output's data source is
// headphones. Without a plug the operator is asked once per start to plug
// them in; after OK the page looks again every 0.3 s until the countdown ends.
#include "tests/common/ItemPage.h"

class QLabel;

class HeadphoneJackViewController : public ItemPage {
    Q_OBJECT
public:
    static ItemSpec itemSpec();
    explicit HeadphoneJackViewController(QWidget *parent = nullptr);

    void detectHeadphone();
    QLabel *JackStatus() const { return m_jackStatus; }
    bool detecting() const { return m_detectTimer->active(); }

private:
    QLabel *m_jackStatus = nullptr;
    std::unique_ptr<TickSource> m_detectTimer;
    bool m_showAlert = true;
};
