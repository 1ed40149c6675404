/*
 * Runs the fingerprint item. Each start drops any pending evaluation, takes a new run token and
 * asks the platform whether biometrics can be evaluated. If they can, a context object is made and
 * a prompt is requested; the reply is checked against the token and mapped by TouchIdRun to a
 * status text and verdict. If they cannot, the item fails or is reported not available with a
 * sheet. Extra result 30 goes to the result outbox at most once per token.
 */
#include "tests/input/TouchIdViewController.h"
#include "core/base/Alerts.h"
#include "core/base/AppDelegate.h"
#include "core/base/ResultOutbox.h"
#include "core/base/Localized.h"
#include "hardware/getInfo.h"
#include "platform/Platform.h"
#include "platform/Authentication.h"
#include "tests/common/ItemPageRegistry.h"
#include <QLabel>
#include <QVBoxLayout>

ITEM_PAGE(TouchIdViewController, 190)

ItemSpec TouchIdViewController::itemSpec()
{
    // Not available hands over when the operator closes the sheet; a
    // time-out on a row that reads not available does nothing.
    return {.keys = {QStringLiteral("TouchID")},
            .logName = QStringLiteral("TouchID"),
            .titleKey = QStringLiteral("Touch ID"),
            .afterNotAvailable = HandOver::WhenSheetAnsweredAndRunning,
            .timeOutWhenNotAvailable = NotAvailableTimeOut::Nothing,
            .swipe = Swipe::None};
}

TouchIdViewController::TouchIdViewController(QWidget *parent) : ItemPage(itemSpec(), parent)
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
    session().setHooks({.start =
                            [this] {
                                // The old status is cleared before each new test.
                                m_status->clear();
                                testTouchID();
                            },
                        .stop = [this] { invalidate(); },
                        .reset = [this] { m_status->clear(); },
                        .stopOwnTimers = [this] { invalidate(); }});
}

void TouchIdViewController::invalidate()
{
    // Stopping the run invalidates its token, so any reply still on the way records nothing.
    m_run.stop();
    if (m_context) m_context->deleteLater();   // may be inside its own reply
    m_context = nullptr;
}

void TouchIdViewController::sendExtraResult(int token, bool usable)
{
    // takeExtraResult lets only the first send for a token through.
    if (!m_run.takeExtraResult(token)) return;
    const AppDelegate &d = AppDelegate::shared();
    // With no device info the serial is null, and it is sent as an empty string like a null exam
    // token.
    const QString serial = d.deviceInfo ? d.deviceInfo->sysSerialNumber() : QString();
    const QVariantMap params{
        {QStringLiteral("EXAM_TOKEN"), d.ExamToken.isNull() ? QStringLiteral("") : d.ExamToken},
        {QStringLiteral("IMEI"), serial.isNull() ? QStringLiteral("") : serial},
        {QStringLiteral("EXAM_EXTRAS"),
         QVariantList{QVariantMap{{QStringLiteral("EXTRA_ID"), 30}, {QStringLiteral("RESULT"), usable}}}},
    };
    ResultOutbox::shared().enqueue(itemKey(), 14, params, {});
}

void TouchIdViewController::testTouchID()
{
    // Drops the previous prompt and token before the new token is taken.
    invalidate();
    const int token = m_run.start();
    int error = 0;
    const bool can = Platform::authentication().canEvaluateBiometrics(&error);
    if (can) {
        // Usable is reported only when evaluation is possible and no error was given. When
        // evaluation is possible but the error is nonzero, no extra result is sent at all.
        if (error == 0) sendExtraResult(token, true);
        // Parented to the page and handed to the evaluation; invalidate deletes it to withdraw the
        // prompt.
        m_context = new QObject(this);
        // The QPointer lets a reply that arrives after the page is gone do nothing.
        QPointer<TouchIdViewController> self(this);
        Platform::authentication().evaluateBiometrics(
            Localized::text(QStringLiteral("TouchID_Description")), m_context, [self, token](bool success, int err) {
                if (!self || !self->m_run.current(token)) return;   // an earlier run's answer
                // An empty status key leaves the text as it is, and a verdict that is neither pass
                // nor fail leaves the session running.
                const TouchIdRun::Decision d = TouchIdRun::reply(success, err);
                if (!d.statusKey.isEmpty()) self->m_status->setText(Localized::text(d.statusKey));
                if (d.verdict == ItemVerdict::Pass) self->session().pass();
                else if (d.verdict == ItemVerdict::Fail) self->session().fail();
            });
        return;
    }
    // When evaluation is impossible, unusable is reported first, then TouchIdRun chooses between a
    // fail and not available.
    sendExtraResult(token, false);
    const TouchIdRun::Decision before = TouchIdRun::beforeEvaluation(can, error);
    m_status->setText(Localized::text(before.statusKey));
    if (before.verdict == ItemVerdict::Fail) session().fail();
    else notAvailable();
}

void TouchIdViewController::notAvailable()
{
    // The session is told not available before the sheet opens; the sheet's answer is handed over
    // through sheetAnswered.
    session().notAvailable();
    QPointer<TouchIdViewController> self(this);
    Alerts::beginSheet(this, {Localized::text(QStringLiteral("ALERT_TouchID_Not_Supported")), QString(), {}, true},
                       [self](int) {
                           if (self) self->session().sheetAnswered();
                       });
}
