#include "core/base/ResultOutbox.h"
#include "core/base/Alerts.h"
#include "core/base/CustomAPI.h"
#include "core/base/Localized.h"
#include "core/base/NetworkAccess.h"
#include "core/base/Quitting.h"
#include "core/base/Redaction.h"
#include "core/base/ServiceReply.h"
#include "core/base/ZevLogSender.h"
#include <QEventLoop>
#include <QNetworkReply>
#include <memory>

ResultOutbox &ResultOutbox::shared()
{
    static ResultOutbox *outbox = new ResultOutbox();   // lives for the whole run
    return *outbox;
}

ResultOutbox::ResultOutbox()
{
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, [this] { sendFirst(); });
    m_tryBound.setSingleShot(true);
    m_tryBound.setTimerType(Qt::PreciseTimer);
    connect(&m_tryBound, &QTimer::timeout, this, [this] {
        // Handled as any try the service did not answer: its reply comes as failed.
        NetworkAccess::giveUp(m_try, QStringLiteral("given up after %1 ms in the quit's last chance")
                                         .arg(m_tryClock.isValid() ? m_tryClock.elapsed() : 0));
    });
}

void ResultOutbox::enqueue(const QString &itemKey, int apiType, const QVariantMap &body,
                           std::function<void(const QVariantMap &)> refused)
{
    if (Quitting::begun()) {
        // Judged after the quit began: not the exam the operator left.
        ZevLogSender::sharedInstance().addLog(
            QStringLiteral("Result request of %1 made during the quit: not sent").arg(itemKey), LogLevelError);
        return;
    }
    m_queue.append({itemKey, apiType, body, std::move(refused)});
    // While the service is away the new result waits its turn behind the others.
    if (!m_sending && !m_retry.isActive()) sendFirst();
}

QStringList ResultOutbox::waitingItems() const
{
    QStringList items;
    for (const Entry &e : m_queue)
        if (!items.contains(e.itemKey)) items << e.itemKey;
    return items;
}

void ResultOutbox::retryNow()
{
    if (m_sending || m_queue.isEmpty()) return;
    m_retry.stop();
    sendFirst();
}

void ResultOutbox::whenDelivered(QObject *context, std::function<void(bool)> done)
{
    if (m_queue.isEmpty()) {
        done(true);
        return;
    }
    // One answer: whichever comes first, then both connections go.
    auto connections = std::make_shared<QList<QMetaObject::Connection>>();
    auto once = [connections, done](bool delivered) {
        for (const QMetaObject::Connection &c : *connections) QObject::disconnect(c);
        connections->clear();
        done(delivered);
    };
    *connections << connect(this, &ResultOutbox::drained, context, [once] { once(true); })
                 << connect(this, &ResultOutbox::stalled, context, [once] { once(false); });
    retryNow();
}

QString ResultOutbox::waitingItemNames() const
{
    QStringList names;
    for (const QString &key : waitingItems()) names << Localized::text(key);
    return names.join(QLatin1String(", "));
}

void ResultOutbox::alertUndelivered() const
{
    AlertSpec spec;
    spec.message = Localized::text(QStringLiteral("ALERT_Results_Not_Delivered_Title"));
    spec.informativeText = Localized::text(QStringLiteral("ALERT_Results_Not_Delivered_Info")).arg(waitingItemNames());
    spec.buttons = QStringList{Localized::text(QStringLiteral("OK"))};
    Alerts::runModal(spec);
}

bool ResultOutbox::deliverBeforeQuit(int timeoutMs)
{
    // Its length counts from here, whatever comes before the loop runs.
    m_lastChanceEnd = QDeadlineTimer(std::chrono::milliseconds(qMax(0, timeoutMs)), Qt::PreciseTimer);
    m_quitting = true;   // nobody may be left to answer the waiting alert
    if (!m_queue.isEmpty() && !m_closed) {
        QEventLoop loop;
        // A coarse timer may fire a twentieth of its interval early (or late):
        // this one is precise, and the end is checked against the clock.
        QTimer deadline;
        deadline.setSingleShot(true);
        deadline.setTimerType(Qt::PreciseTimer);
        const auto startDeadline = [&] {
            const qint64 leftNs = m_lastChanceEnd.remainingTimeNSecs();
            deadline.start(int((leftNs + 999999) / 1000000));
        };
        connect(&deadline, &QTimer::timeout, &loop, [&] {
            if (m_lastChanceEnd.hasExpired()) loop.quit();
            else startDeadline();
        });
        connect(this, &ResultOutbox::drained, &loop, &QEventLoop::quit);
        boundTry();   // a try under way since before the quit
        retryNow();
        if (!m_queue.isEmpty() && !m_lastChanceEnd.hasExpired()) {
            startDeadline();
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        }
    }
    m_closed = true;
    m_retry.stop();
    m_tryBound.stop();
    // The application ends now: a try still under way is not waited for.
    NetworkAccess::giveUp(m_try, QStringLiteral("the quit's last chance is over"));
    if (m_queue.isEmpty()) return true;
    const QString line = QStringLiteral("Results not delivered at quit (%1 requests): %2")
                             .arg(m_queue.size())
                             .arg(waitingItems().join(QLatin1String(", ")));
    ZevLogSender::sharedInstance().addLog(line, LogLevelError);
    // Whoever ended the program sees it too: the logger may be away as well,
    // and a quit by signal shows no alert.
    Redaction::consoleLog(line);
    return false;
}

void ResultOutbox::alertNotArrivedAtQuit(int closeAfterMs) const
{
    AlertSpec spec;
    spec.message = Localized::text(QStringLiteral("ALERT_Results_Not_Arrived_Quit_Title"));
    spec.informativeText =
        Localized::text(QStringLiteral("ALERT_Results_Not_Arrived_Quit_Info")).arg(waitingItemNames());
    spec.buttons = QStringList{Localized::text(QStringLiteral("OK"))};
    spec.closeAfterMs = closeAfterMs;
    Alerts::runModal(spec);
}

void ResultOutbox::sendFirst()
{
    if (m_closed || m_sending || m_queue.isEmpty()) return;
    m_sending = true;
    const Entry &first = m_queue.first();
    const quint64 generation = m_generation;
    m_tryClock.start();
    m_try = CustomAPI::postForDelivery(
        first.apiType, first.body, this,
        [this, generation](const QVariantMap &reply, bool answered) { replied(generation, reply, answered); });
    boundTry();
}

void ResultOutbox::boundTry()
{
    if (!m_quitting || m_closed || !m_sending || !m_try) return;
    const qint64 leftOfTry = LastChanceTryMs - m_tryClock.elapsed();
    const qint64 leftOfChance = (m_lastChanceEnd.remainingTimeNSecs() + 999999) / 1000000;
    m_tryBound.start(int(qMax<qint64>(0, qMin(leftOfTry, leftOfChance))));
}

void ResultOutbox::replied(quint64 generation, const QVariantMap &reply, bool answered)
{
    if (generation != m_generation) return;   // reset meanwhile
    m_sending = false;
    m_try = nullptr;
    m_tryBound.stop();
    if (m_queue.isEmpty()) return;
    if (!answered) {
        // Not delivered: first in line it stays, and goes again later.
        if (!m_away) {
            m_away = true;
            ZevLogSender::sharedInstance().addLog(
                QStringLiteral("Exam service away: %1 result requests waiting").arg(m_queue.size()), LogLevelError);
            // After this handler, so the alert's own event loop finds the outbox settled.
            QTimer::singleShot(0, this, [this] { tellOperator(); });
        }
        if (m_quitting) {
            // However long the outage has been, tries follow each other closely
            // to the end of the last chance.
            m_retry.start(LastChanceRetryMs);
        } else {
            m_retry.start(m_delayMs);
            m_delayMs = qMin(m_delayMs * 2, MaxRetryMs);
        }
        emit stalled();
        return;
    }
    const Entry done = m_queue.takeFirst();
    if (m_away) {
        m_away = false;
        ZevLogSender::sharedInstance().addLog(QStringLiteral("Exam service back: sending the waiting results"),
                                              LogLevelWarning);
    }
    m_delayMs = FirstRetryMs;
    sendFirst();
    if (m_queue.isEmpty()) emit drained();
    // Refused, or an answer that is no reply: sending it again would not help.
    if (!ServiceReply::succeeded(reply) && done.refused) done.refused(reply);
}

void ResultOutbox::tellOperator()
{
    if (!m_away || m_quitting) return;   // back already, or the application is ending
    AlertSpec spec;
    spec.message = Localized::text(QStringLiteral("ALERT_Results_Waiting_Title"));
    spec.informativeText = Localized::text(QStringLiteral("ALERT_Results_Waiting_Info"));
    spec.buttons = QStringList{Localized::text(QStringLiteral("OK"))};
    Alerts::runModal(spec);
}

void ResultOutbox::resetForTesting()
{
    ++m_generation;
    m_queue.clear();
    m_sending = false;
    m_away = false;
    m_delayMs = FirstRetryMs;
    m_retry.stop();
    m_tryBound.stop();
    m_try = nullptr;
    m_closed = false;
    m_quitting = false;
}
