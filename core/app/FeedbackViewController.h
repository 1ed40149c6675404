#pragma once
// The contact page (row "ContactPage"): the operator's feedback goes to the
// maker's crash endpoint as a report whose crash log reads "Feedback".
// Showing the page ends a running auto-run.
#include <QWidget>
#include <QVariantMap>

class QLabel;
class QLineEdit;
class QPushButton;

class ContactViewController : public QWidget {
    Q_OBJECT
public:
    explicit ContactViewController(QWidget *parent = nullptr);

    QLabel *TitleLabel() const { return m_title; }
    QLineEdit *EmailTextField() const { return m_email; }
    QLineEdit *ContentTextField() const { return m_content; }
    QPushButton *SendButton() const { return m_send; }

    // "Feedback Email: ...\nFeedback Content: ..." from the two fields.
    static QString feedbackText(const QString &email, const QString &content);

    void viewWillAppear();
    void viewDidAppear();
    void viewWillDisappear();
    void SendButtonPressed();
    void ContactAPIReplied(const QVariantMap &reply, const QVariant &userInfo);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QLabel *m_title = nullptr;
    QLineEdit *m_email = nullptr;
    QLineEdit *m_content = nullptr;
    QPushButton *m_send = nullptr;
    bool m_shown = false;
};
