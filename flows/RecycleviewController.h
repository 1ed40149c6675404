#pragma once
// Tab 0 of the recycling flow: the machine summary and the partner's store
// code. The exam summary goes to the partner with the code; its order, user
// and evaluated price go into the shared state and the flow moves to tab 1.
#include "flows/RecyclePage.h"

class QLineEdit;

class RecycleviewController : public RecyclePage {
    Q_OBJECT
public:
    explicit RecycleviewController(QWidget *parent = nullptr);

    void startButtonClicked();
    void postStoreCode();
    int testStatus() const;

    QLabel *TitleTextField() const { return m_title; }
    QLineEdit *StoreCodeField() const { return m_storeCode; }
    QLabel *StoreCodeLabel() const { return m_storeCodeLabel; }
    QPushButton *StartButton() const { return m_start; }
    const RecycleMachineSummary &summary() const { return m_summary; }

protected:
    void viewWillAppear() override;

private:
    void storeCodeReplied(const RecycleRules::Reply &reply);

    QLabel *m_title = nullptr, *m_storeCodeLabel = nullptr;
    QLineEdit *m_storeCode = nullptr;
    QPushButton *m_start = nullptr;
    RecycleMachineSummary m_summary;
};
