#pragma once
// Stand-in page of the three audio rows "Microphone", "LeftSpeaker" and
// "RightSpeaker" (one page, three results), judged by the operator until the
// tone measurement is built. Absent rows are left alone.
#include "tests/common/SimpleItemViewController.h"
#include <QStringList>

class MicrophoneAndSpeakerViewController : public SimpleItemViewController {
    Q_OBJECT
public:
    explicit MicrophoneAndSpeakerViewController(QWidget *parent = nullptr);

    // Rows of the group that the exam holds, in list order.
    QStringList presentKeys() const;
    int CheckKey() const override;   // the first present row
    int nextRow() const override;    // after the last present row

    void StartButtonPressed() override;
    void DoneButtonPressed() override;
    void FailButtonPressed() override;
    void NotAvailableButtonPressed() override;

protected:
    QString stopStatus() const override;

private:
    void finish(int result);
};
