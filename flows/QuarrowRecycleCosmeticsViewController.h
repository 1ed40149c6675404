#pragma once
// The retail partner's cosmetics questionnaire, the row "QuarrowCosmetics":
// the last visible row of the test list. Reaching it ends auto-run; Send
// records the row (never sent to the exam service) and shows the partner tab.
#include <QWidget>
#include <QList>

class QPushButton;
class QScrollArea;

class QuarrowRecycleCosmeticsViewController : public QWidget {
    Q_OBJECT
public:
    explicit QuarrowRecycleCosmeticsViewController(QWidget *parent = nullptr);

    QList<QPushButton *> buttonArray() const { return m_buttons; }
    QPushButton *SendButton() const { return m_send; }
    QPushButton *buttonWithCode(int code) const;
    int countedAnswers() const;

    void CheckBoxStatus(QPushButton *button);
    void SendButtonPressed();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void viewWillAppear();
    void viewWillDisappear();

private:
    int record();   // rebuilds QuarrowCosmeticArray, returns the counted answers
    void toggleOffForButton(QPushButton *button);
    void styleAnswer(QPushButton *button, bool on);
    void updateSendLook();

    QList<QPushButton *> m_buttons;
    QPushButton *m_send = nullptr;
    QScrollArea *m_scroll = nullptr;
    bool m_shown = false;
};
