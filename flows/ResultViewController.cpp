/*
 * Runs the exam result page. Each non-spontaneous showing waits for the result outbox, then posts
 * every item's result in one update request. If that succeeds it posts an exam-end request, and a
 * successful end loads the portal's print address into the web pane. Each sendResults call bumps
 * m_run, and every callback compares it, so replies from an earlier round are ignored.
 * m_updateAttempts and m_endAttempts count the tries of the current round; failed() retries behind
 * a modal alert up to MaxAttempts, then leaves a retry action on the pane. The Open button hands
 * the stored address to the desktop browser.
 */
#include "flows/ResultViewController.h"
#include "core/base/Alerts.h"
#include "core/base/ApiError.h"
#include "core/base/AppDelegate.h"
#include "core/base/AutoRunControl.h"
#include "core/base/CustomAPI.h"
#include "core/base/DeviceFactsAccess.h"
#include "core/base/Localized.h"
#include "core/base/ResultOutbox.h"
#include "core/base/NotificationCenter.h"
#include "core/base/Settings.h"
#include "core/base/ZevLogSender.h"
#include "flows/WebPage.h"
#include "platform/Platform.h"
#include "platform/Desktop.h"
#include <QLocale>
#include <QPushButton>
#include <QShowEvent>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace {
QString L(const char *key) { return Localized::text(QString::fromLatin1(key)); }
// Identification shared by both requests; postUpdate adds EXAM_ITEMS to it, while postEnd sends it
// unchanged.
QVariantMap endParams()
{
    return {{QStringLiteral("EXAM_TOKEN"), AppDelegate::shared().ExamToken},
            {QStringLiteral("IMEI"), DeviceFactsAccess::serialNumber()}};
}
}   // namespace

ResultViewController::ResultViewController(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ResultViewController"));
    // Read once at construction, so the print address uses the portal base in effect when the page
    // was built.
    m_webURL = Settings::instance().portalBase;
    auto *layout = new QVBoxLayout(this);
    m_open = new QPushButton(L("Open_Result"), this);
    m_open->setObjectName(QStringLiteral("OpenButton"));
    m_open->setStyleSheet(QStringLiteral("QPushButton { background-color: rgb(69, 165, 224); color: white;"
                                         " font-weight: bold; font-size: 20pt; border: none; border-radius: 3px; }"));
    m_pane = new WebPane(this);
    // The pane refuses navigation to any URL whose scheme is the Quarrow scheme; every other
    // scheme may load.
    m_pane->setDecider([](const QUrl &url, QWebEnginePage::NavigationType, bool, const QUrl &) {
        return url.scheme() != QLatin1String(WebSchemes::Quarrow);
    });
    layout->addWidget(m_pane, 1);
    layout->addWidget(m_open, 0, Qt::AlignHCenter);
    connect(m_open, &QPushButton::clicked, this, [this] { openButtonPressed(); });
}

QVariantList ResultViewController::examItems(const QMap<QString, int> &examResult)
{
    QVariantList items;
    for (auto it = examResult.cbegin(); it != examResult.cend(); ++it) {
        const int r = it.value();
        // Only results 1, 0, -1 and -2 become items, and any other value is dropped. Example:
        // {"3":1, "5":7} gives one item with ITEM_ID 3 and RESULT 1. QMap walks its keys in string
        // order, so "10" comes before "2", and a key that is not a number gives ITEM_ID 0.
        if (r != 1 && r != 0 && r != -1 && r != -2) continue;
        items << QVariantMap{{QStringLiteral("EXAM_TIME"), 0},
                             {QStringLiteral("ITEM_ID"), it.key().toInt()},
                             {QStringLiteral("REASON"), QString(QLatin1String(""))},
                             {QStringLiteral("RESULT"), r}};
    }
    return items;
}

QString ResultViewController::localeTag(const QString &localeName)
{
    // Only zh_TW and zh_CN keep their language, with '-' in place of '_' (zh_TW becomes zh-TW).
    // Every other name, such as de_DE, becomes en.
    if (localeName == QLatin1String("zh_TW") || localeName == QLatin1String("zh_CN"))
        return QString(localeName).replace(QLatin1Char('_'), QLatin1Char('-'));
    return QStringLiteral("en");
}

QUrl ResultViewController::resultAddress(const QString &portalBase, const QString &examToken, const QString &serial,
                                         const QString &localeName)
{
    // Plain concatenation, so portalBase must end with '/' for exams/print to form its own path
    // segment.
    QUrl url(portalBase + QStringLiteral("exams/print"));
    const auto enc = [](const QString &v) { return QString::fromLatin1(QUrl::toPercentEncoding(v)); };
    // Each value is percent-encoded first, so a token such as a&b arrives as one value (a%26b) and
    // cannot add a parameter. In StrictMode an invalid query makes the URL invalid instead of
    // being repaired.
    url.setQuery(
        QStringLiteral("token=%1&imei=%2&locale=%3").arg(enc(examToken), enc(serial), enc(localeTag(localeName))),
        QUrl::StrictMode);
    return url;
}

void ResultViewController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous shows, such as a window restore, and repeat shows while already shown do
    // nothing, so results go out once per showing.
    if (event->spontaneous() || m_shown) return;
    m_shown = true;
    m_pane->startSpinning();
    AutoRunControl &run = AutoRunControl::AutoRun();
    // An automatic run ends at this page: it is marked complete and AutoRunComplete is posted
    // before any result is sent.
    if (run.Running()) {
        run.setComplete(true);
        NotificationCenter::defaultCenter().post(QStringLiteral("AutoRunComplete"));
    }
    AppDelegate &d = AppDelegate::shared();
    d.setSelectedRowAndPost(d.rowOfKey(QStringLiteral("ResultPage")));
    sendResults();
}

void ResultViewController::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Only the page content is cleared; m_run is not bumped, so replies of the current round still
    // arrive and are handled.
    if (event->spontaneous() || !m_shown) return;
    m_shown = false;
    // The exchange with the service goes on: a successful update is still
    // followed by the exam end; only the page itself is not loaded.
    m_pane->clear();
}

void ResultViewController::sendResults()
{
    // Starts a new round: every earlier callback now sees a different m_run and returns, and both
    // attempt counters restart from zero.
    ++m_run;
    m_updateAttempts = 0;
    m_endAttempts = 0;
    m_pane->startSpinning();
    // Results still on their way go first; the upload then carries them all.
    const quint64 run = m_run;
    ResultOutbox::shared().whenDelivered(this, [this, run](bool delivered) {
        if (run != m_run) return;
        if (delivered) {
            postUpdate();
            return;
        }
        if (!m_shown) return;   // the next showing tries again
        ResultOutbox::shared().alertUndelivered();
        // The pane's retry action starts a whole new round, outbox wait included.
        m_pane->showFailure(L("ALERT_Results_Not_Delivered_Title"), [this] { sendResults(); });
    });
}

void ResultViewController::postUpdate()
{
    // Counted before the post, so the first failure sees attempts equal to 1.
    ++m_updateAttempts;
    QVariantMap params = endParams();
    params.insert(QStringLiteral("EXAM_ITEMS"), examItems(AppDelegate::shared().ExamResult));
    const quint64 run = m_run;
    CustomAPI::postToServerWithType(
        14, params, this,
        [this, run](const QVariantMap &reply, const QVariant &) {
            if (run == m_run) updateAPIReplied(reply);
        },
        params);
}

void ResultViewController::postEnd()
{
    ++m_endAttempts;
    const QVariantMap params = endParams();
    const quint64 run = m_run;
    CustomAPI::postToServerWithType(
        17, params, this,
        [this, run](const QVariantMap &reply, const QVariant &) {
            if (run == m_run) examEndAPIReplied(reply);
        },
        params);
}

bool ResultViewController::failed(const QVariant &result, int &attempts, void (ResultViewController::*again)())
{
    ZevLogSender::sharedInstance().addLog(
        QStringLiteral("Result Page API Error: %1, show alert").arg(result.toString()), LogLevelError);
    bool isInt = false;
    int code = result.toInt(&isInt);
    // A RESULT that is not an integer, including a missing one, is reported with the
    // transport-failure error text.
    if (!isInt) code = CustomAPI::TransportFailure;
    const QString info = ApiError::getErrorStringFromResponse(code);
    if (!m_shown) return false;   // no alert for a page no longer shown; the next showing sends again
    // With MaxAttempts 3, failures after attempts 1 and 2 retry, and the failure after attempt 3
    // falls through to the exhausted message. The alert blocks until Retry, and the page may be
    // hidden meanwhile, hence the second m_shown check.
    if (attempts < MaxAttempts) {
        Alerts::runModal({L("ALERT_API_Fail_Title"), info, {L("Retry")}});
        if (!m_shown) return false;
        (this->*again)();
        return true;
    }
    // Out of attempts: say so once and leave it to the operator.
    Alerts::runModal({L("ALERT_API_Fail_Title"), L("Result_Retries_Exhausted"), {L("OK")}});
    m_pane->showFailure(L("Result_Retries_Exhausted"), [this] { sendResults(); });
    return false;
}

void ResultViewController::updateAPIReplied(const QVariantMap &reply)
{
    const QVariant result = reply.value(QStringLiteral("RESULT"));
    if (result.isValid() && result.toDouble() == 0 && result.toString() == QLatin1String("0")) {
        postEnd();
        return;
    }
    failed(result, m_updateAttempts, &ResultViewController::postUpdate);
}

void ResultViewController::examEndAPIReplied(const QVariantMap &reply)
{
    const QVariant result = reply.value(QStringLiteral("RESULT"));
    if (result.isValid() && result.toDouble() == 0 && result.toString() == QLatin1String("0")) {
        // The address is built from the current token, serial and system locale. It is stored even
        // while hidden, so the Open button can use it and the next showing's round rebuilds it.
        m_url = resultAddress(m_webURL + QString(), AppDelegate::shared().ExamToken, DeviceFactsAccess::serialNumber(),
                              QLocale().name());
        if (m_shown) m_pane->load(m_url);
        return;
    }
    failed(result, m_endAttempts, &ResultViewController::postEnd);
}

void ResultViewController::openButtonPressed()
{
    // Does nothing until some exam end has succeeded and set m_url.
    if (m_url.isValid() && !m_url.isEmpty()) Platform::desktop().openUrl(m_url);
}
