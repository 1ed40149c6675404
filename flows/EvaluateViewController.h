#pragma once
// Tab 1 of the recycling flow: the partner's evaluated price beside the
// machine summary, the exam items not passed and the exterior check.
#include "flows/RecyclePage.h"

class EvaluateViewController : public RecyclePage {
    Q_OBJECT
public:
    explicit EvaluateViewController(QWidget *parent = nullptr);

    int testStatus() const;
    void NextButtonClicked() { postTab(2); }
    void PreviousButtonClicked() { postTab(0); }

    QLabel *TitleLabel() const { return m_title; }
    QLabel *PriceLabel() const { return m_price; }
    QPushButton *NextButton() const { return m_next; }
    QPushButton *PreviousButton() const { return m_previous; }
    const RecycleMachineSummary &summary() const { return m_summary; }

protected:
    void viewWillAppear() override;

private:
    QLabel *m_title = nullptr, *m_price = nullptr;
    QPushButton *m_next = nullptr, *m_previous = nullptr;
    RecycleMachineSummary m_summary;
};
