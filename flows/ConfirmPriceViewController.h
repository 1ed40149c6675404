/*
 * Declares the price page. Its buttons move between tabs 1 and 3, and the getters expose the
 * widgets that the constructor builds.
 */
#pragma once
// Tab 2 of the recycling flow: the recovery price the customer accepts.
#include "flows/RecyclePage.h"

class QLineEdit;

class ConfirmPriceViewController : public RecyclePage {
    Q_OBJECT
public:
    explicit ConfirmPriceViewController(QWidget *parent = nullptr);

    void NextButtonClicked();
    // Previous only changes the tab; nothing typed is stored.
    void PreviousButtonClicked() { postTab(1); }

    QLabel *TitleLabel() const { return m_title; }
    QLineEdit *PriceTextField() const { return m_priceField; }
    QPushButton *NextButton() const { return m_next; }
    QPushButton *PreviousButton() const { return m_previous; }

protected:
    void viewWillAppear() override;

private:
    QLabel *m_title = nullptr;
    QLineEdit *m_priceField = nullptr;
    QPushButton *m_next = nullptr, *m_previous = nullptr;
};
