#pragma once
// The platform vendor's warranty-coverage page for this machine, the row
// "WarrantyPage" (reached by the left pane's Warranty button). A new web view
// on every appearance; it reports nothing.
#include <QWidget>
#include <QUrl>

class WebPane;

class WarrantyPageViewController : public QWidget {
    Q_OBJECT
public:
    explicit WarrantyPageViewController(QWidget *parent = nullptr);

    // The coverage address for a serial in the current locale's region. The
    // serial travels as an encoded query value, whatever it contains.
    static QUrl coverageUrl(const QString &base, const QString &localeName, const QString &serial);
    static QString regionPath(const QString &localeName);

    WebPane *webPane() const { return m_pane; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    WebPane *m_pane = nullptr;
    bool m_shown = false;
};
