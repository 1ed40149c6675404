#pragma once
// The maker's result page (row "ResultPage"): sends every item's result in
// one exam update, then the exam end, then shows the portal's printable
// result page. The edition's tab view removes its tab, so it is not reached.
#include <QUrl>
#include <QVariantList>
#include <QWidget>

class QPushButton;
class WebPane;

class ResultViewController : public QWidget {
    Q_OBJECT
public:
    explicit ResultViewController(QWidget *parent = nullptr);

    // Attempts of each request before the page stops asking and says so.
    static constexpr int MaxAttempts = 3;

    static QVariantList examItems(const QMap<QString, int> &examResult);
    static QString localeTag(const QString &localeName);
    // The token and the serial travel as encoded query values.
    static QUrl resultAddress(const QString &portalBase, const QString &examToken, const QString &serial,
                              const QString &localeName);

    void sendResults();
    void openButtonPressed();

    QUrl url() const { return m_url; }
    WebPane *webPane() const { return m_pane; }
    QPushButton *OpenButton() const { return m_open; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void postUpdate();
    void postEnd();
    void updateAPIReplied(const QVariantMap &reply);
    void examEndAPIReplied(const QVariantMap &reply);
    // true when another attempt goes out
    bool failed(const QVariant &result, int &attempts, void (ResultViewController::*again)());

    WebPane *m_pane = nullptr;
    QPushButton *m_open = nullptr;
    QUrl m_url;
    QString m_webURL;
    int m_updateAttempts = 0;
    int m_endAttempts = 0;
    bool m_shown = false;
    quint64 m_run = 0;
};
