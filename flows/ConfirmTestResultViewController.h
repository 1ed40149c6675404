#pragma once
// Tab 3 of the recycling flow: model, exam items not passed and the exterior
// answers in a two-column table, the recovery price below it.
#include "flows/RecyclePage.h"

class QTableWidget;

class ConfirmTestResultViewController : public RecyclePage {
    Q_OBJECT
public:
    explicit ConfirmTestResultViewController(QWidget *parent = nullptr);

    void NextButtonClicked() { postTab(4); }
    void PreviousButtonClicked() { postTab(2); }

    QLabel *TitleLabel() const { return m_title; }
    QTableWidget *ResultTable() const { return m_table; }
    QLabel *PriceLabel() const { return m_price; }
    QPushButton *NextButton() const { return m_next; }
    QPushButton *PreviousButton() const { return m_previous; }
    const QStringList &ResultTitleArray() const { return m_titles; }
    const QStringList &ResultInfoArray() const { return m_infos; }

protected:
    void viewWillAppear() override;

private:
    QLabel *m_title = nullptr, *m_price = nullptr;
    QTableWidget *m_table = nullptr;
    QPushButton *m_next = nullptr, *m_previous = nullptr;
    QStringList m_titles, m_infos;
};
