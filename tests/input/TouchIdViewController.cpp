#include "tests/input/TouchIdViewController.h"
#include "core/base/Alerts.h"
#include "core/base/AppDelegate.h"
#include "core/base/AutoRunControl.h"
#include "core/base/CustomAPI.h"
#include "core/base/Localized.h"
#include "core/base/TableViewController.h"
#include "hardware/getInfo.h"
#include "platform/Platform.h"
#include <QLabel>
#include <QVBoxLayout>

TouchIdViewController::TouchIdViewController(QWidget *parent)
    : TestItemViewController(QStringLiteral("TouchID"), QStringLiteral("TouchID"), QStringLiteral("Touch ID"), parent)
{
    auto *layout = new QVBoxLayout(contentArea());
    m_status = new QLabel(contentArea());
    m_status->setObjectName(QStringLiteral("TouchIDstatus"));
    m_status->setAlignment(Qt::AlignCenter);
    m_status->setWordWrap(true);
    QFont f = m_status->font();
    f.setPointSize(24);
    m_status->setFont(f);
    layout->addWidget(m_status, 1);
}

void TouchIdViewController::invalidate()
{
    m_run.stop();
    if (m_context) m_context->deleteLater();   // may be inside its own reply
    m_context = nullptr;
}

void TouchIdViewController::StartButtonPressed()
{
    if (testing()) {
        setTesting(false);
        invalidate();
        stopAutoRun();
        SetStatusForButton(StartButton(), stopStatus());
        return;
    }
    invalidate();
    if (AppDelegate::shared().rowStatus(CheckKey()) != -1) TableViewController::NotTestedBox(itemKey());
    setTesting(true);
    SetStatusForButton(StartButton(), QStringLiteral("Testing"));
    startAutoRun();
    m_status->clear();
    testTouchID();
    runStartHook();
}

void TouchIdViewController::sendExtraResult(int token, bool usable)
{
    if (!m_run.takeExtraResult(token)) return;
    const AppDelegate &d = AppDelegate::shared();
    const QVariantMap params{
        {QStringLiteral("EXAM_TOKEN"), d.ExamToken.isNull() ? QStringLiteral("") : d.ExamToken},
        {QStringLiteral("IMEI"), d.deviceInfo && !d.deviceInfo->sysSerialNumber().isNull() ? d.deviceInfo->sysSerialNumber() : QStringLiteral("")},
        {QStringLiteral("EXAM_EXTRAS"), QVariantList{QVariantMap{{QStringLiteral("EXTRA_ID"), 30}, {QStringLiteral("RESULT"), usable}}}},
    };
    CustomAPI::postToServerWithType(14, params, this, [](const QVariantMap &, const QVariant &) {}, params);
}

void TouchIdViewController::testTouchID()
{
    const int token = m_run.start();
    const QString reason = Localized::text(QStringLiteral("TouchID_Description"));
    int error = 0;
    const bool can = Platform::authentication().canEvaluateBiometrics(&error);
    const TouchIdRun::Decision before = TouchIdRun::beforeEvaluation(can, error);
    if (can) {
        if (error == 0) sendExtraResult(token, true);
        m_context = new QObject(this);
        QPointer<TouchIdViewController> self(this);
        Platform::authentication().evaluateBiometrics(reason, m_context, [self, token](bool success, int err) {
            if (!self || !self->m_run.current(token)) return;   // an earlier run's answer
            const TouchIdRun::Decision d = TouchIdRun::reply(success, err);
            if (!d.statusKey.isEmpty()) self->m_status->setText(Localized::text(d.statusKey));
            if (d.verdict == ItemVerdict::Pass) self->DoneButtonPressed();
            else if (d.verdict == ItemVerdict::Fail) self->FailButtonPressed();
        });
        return;
    }
    sendExtraResult(token, false);
    m_status->setText(Localized::text(before.statusKey));
    if (before.verdict == ItemVerdict::Fail) FailButtonPressed();
    else notAvailable();
}

void TouchIdViewController::notAvailable()
{
    TableViewController::NotAvailableBox(itemKey());
    if (testing()) StartButtonPressed();
    QPointer<TouchIdViewController> self(this);
    Alerts::beginSheet(this, {Localized::text(QStringLiteral("ALERT_TouchID_Not_Supported")), QString(), {}, true}, [self](int) {
        if (self && AutoRunControl::AutoRun().Running()) self->queueHandOver();
    });
}

void TouchIdViewController::timeOut()
{
    if (AppDelegate::shared().rowStatus(CheckKey()) == -2) return;
    FailButtonPressed();
}
