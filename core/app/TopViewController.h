#pragma once
// The top bar of the left column: the AutoRun button that starts and stops a
// run, and the end of a run ("AutoRunComplete").
#include <QWidget>

class QPushButton;

class TopViewController : public QWidget {
    Q_OBJECT
public:
    explicit TopViewController(QWidget *parent = nullptr);

    QPushButton *AutoRunButton() const { return m_autoRun; }
    QString buttonStatus() const { return m_status; }

    // The button's action: starts a run when none runs, else stops it.
    void AutoRunButtonPressed();
    // "AutoRunComplete": ends the run it belongs to; ignored when none runs.
    void autoRunComplete();
    void EnableAutoRunButton(const QVariantMap &userInfo);
    void SetStatusForButton(QPushButton *button, const QString &status);

private:
    QPushButton *m_autoRun = nullptr;
    QString m_status;
};
