#pragma once
// The progress pane: how much of the exam has a result, as a bar and a
// percentage; tells the left pane when everything is done.
#include <QWidget>

class QProgressBar;
class QLabel;

class ProgressViewController : public QWidget {
    Q_OBJECT
public:
    explicit ProgressViewController(QWidget *parent = nullptr);

    // Done rows (passed, failed, not available) over TestCount + 1 (the
    // questionnaire), in percent.
    static double progress();
    void updateProgress();

    QProgressBar *ProgressIndicator() const { return m_bar; }
    QLabel *ProgressLabel() const { return m_label; }
    double value() const { return m_value; }

private:
    QProgressBar *m_bar = nullptr;
    QLabel *m_label = nullptr;
    double m_value = 0.0;
};
