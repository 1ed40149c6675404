#pragma once
// The first page: waits for the end of launch, asks the retail partner
// whether this machine may be traded in, logs in to the exam service with the
// machine's facts, and turns the reply into this exam's test order.
#include "core/base/LoginBody.h"
#include <QPointer>
#include <QVariantMap>
#include <QWidget>

class QLabel;
class QLineEdit;
class QNetworkReply;
class QPushButton;

class LoginView : public QWidget {
    Q_OBJECT
public:
    explicit LoginView(QWidget *parent = nullptr);
    ~LoginView() override;

    // The partner pre-check; on "QuarrowCheckRecycleAvailability" and from its retry sheet.
    void CheckRecycleAvailability();
    // Gathers the facts afresh and sends the login.
    void LoginButtonPressed();
    // The login reply (also called by tests with a made-up reply).
    void loginAPIReplied(const QVariantMap &reply, const QVariant &userInfo = {});
    // Why the reply's EXAM_RULE cannot give an exam ("" when it can).
    static QString examRuleProblem(const QVariantMap &reply);

    // The facts the login sends, read now.
    LoginFacts gatherFacts() const;

    QPushButton *loginButton() const { return m_loginButton; }
    QVariantMap ExamRuleDict() const { return m_examRule; }

    // The rule site sent with the default exam configuration.
    static QString vendorWebSite();

signals:
    // The exam is set up; the window moves on (to the split view in this build).
    void loginSucceeded();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void startOnce();
    void precheckReplied(QNetworkReply *reply);
    void readCameraFacts();

    QLabel *m_icon = nullptr;
    QLabel *m_title = nullptr;
    QLineEdit *m_codeField = nullptr;   // shown, never sent
    QPushButton *m_loginButton = nullptr;

    bool m_started = false;
    bool m_hasPassword = false;
    bool m_iCloudAvailable = false;
    QString m_cameraName, m_cameraModel, m_frontCameraID;
    QVariantMap m_examRule;
};
