#pragma once
// The recycling partner's exterior and accessory questionnaire: its HTML is
// fetched first and shown with the partner's address as base. The edition's
// tab view removes its tab, so it is not reached.
#include <QByteArray>
#include <QUrl>
#include <QWidget>
#include <optional>

class WebPane;

class ExteriorAndAccessoryViewController : public QWidget {
    Q_OBJECT
public:
    explicit ExteriorAndAccessoryViewController(QWidget *parent = nullptr);

    static QUrl questionnaireUrl();
    // The body as text when it is valid UTF-8.
    static std::optional<QString> utf8Text(const QByteArray &body);

    // Fetches the partner's last exterior result into the shared state (nothing calls it).
    void storeExteriorResult();

    WebPane *webPane() const { return m_pane; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void fetch();

    WebPane *m_pane = nullptr;
    bool m_shown = false;
    quint64 m_request = 0;
};
