#pragma once
// The recycling partner's evaluation banner page. Links to the partner's
// outside shop domain open in the default browser. The edition's tab view
// removes its tab, so it is not reached.
#include <QUrl>
#include <QWidget>

class WebPane;

class EvaluateWebViewController : public QWidget {
    Q_OBJECT
public:
    explicit EvaluateWebViewController(QWidget *parent = nullptr);

    // The shop domain whose links leave the application.
    static const QString OutsideDomain;
    static QUrl bannerUrl();
    // Whether a navigation goes to the outside domain from the partner's own page.
    static bool opensOutside(const QUrl &url, bool isMainFrame, const QUrl &currentDocument, const QUrl &partnerBase);

    WebPane *webPane() const { return m_pane; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    WebPane *m_pane = nullptr;
    bool m_shown = false;
};
