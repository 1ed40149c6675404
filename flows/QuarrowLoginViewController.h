#pragma once
// The retail partner's login web page, shown after the exam-service login.
// The operator signs in on the partner's page; its start-exam navigation
// carries the partner's tokens, which are stored before the device overview.
#include <QWidget>

class WebPane;

class QuarrowLoginViewController : public QWidget {
    Q_OBJECT
public:
    explicit QuarrowLoginViewController(QWidget *parent = nullptr);

    static QUrl loginUrl();
    WebPane *webPane() const { return m_pane; }

signals:
    // "SegueToOverviewPage": the tokens are stored.
    void segueToOverviewPage();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    bool decide(const QUrl &url);
    void startExam(const QUrl &url);

    WebPane *m_pane = nullptr;
    bool m_shown = false;
    bool m_done = false;
};
