#pragma once
// Tab 7 of the recycling flow: on every appearance the order's print code,
// then the agreement document for it from the partner's document host,
// stored in the documents folder's PDF folder and opened. Finish ends the
// flow ("RecycleComplete").
#include "flows/RecyclePage.h"

class RecycleResultViewController : public RecyclePage {
    Q_OBJECT
public:
    explicit RecycleResultViewController(QWidget *parent = nullptr);

    void getPrintCode();
    void downloadPDF(const QString &printCode);
    void finishedButtonPressed();
    void PreviousButtonClicked() { postTab(6); }

    QLabel *TitleLabel() const { return m_title; }
    QLabel *RecycleProcessCompleteLabel() const { return m_complete; }
    // Where the agreement stands: fetching, opened, or why not.
    QLabel *DocumentStatusLabel() const { return m_status; }
    QPushButton *RetryButton() const { return m_retry; }
    QPushButton *PreviousButton() const { return m_previous; }
    QPushButton *FinishButton() const { return m_finish; }

protected:
    void viewWillAppear() override;
    void viewWillDisappear() override;

private:
    void setStatus(const QString &key, bool failed);

    QLabel *m_title = nullptr, *m_complete = nullptr, *m_status = nullptr;
    QPushButton *m_retry = nullptr, *m_previous = nullptr, *m_finish = nullptr;
    quint64 m_download = 0;   // only the newest download is stored
};
