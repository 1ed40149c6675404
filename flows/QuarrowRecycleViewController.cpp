/*
 * The partner's price page: each real showing sorts the exam results, checks them and the
 * questionnaire's counted answers against PartnerPricing's gate, and either alerts and ends the
 * recycle or asks for a price. Pricing first waits for ResultOutbox to deliver pending exam
 * results, then sends PartnerPricing's request; both callbacks drop out when a newer request
 * number has been taken. pricingReplied() shows the outcome, keeps price, order and callback for
 * Next, offers Retry or Done when no price came, and presses Next itself when priced while shown.
 */
#include "flows/QuarrowRecycleViewController.h"
#include "core/base/Alerts.h"
#include "core/base/FittingLabel.h"
#include "core/base/AppDelegate.h"
#include "core/base/Localized.h"
#include "core/base/NotificationCenter.h"
#include "core/base/Redaction.h"
#include "core/base/ResultOutbox.h"
#include "core/base/ZevLogSender.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {
// Trace lines are cut to 2048 characters.
void log(const QString &text, unsigned level) { ZevLogSender::sharedInstance().addLog(text.left(2048), level); }
QString L(const char *key) { return Localized::text(QString::fromLatin1(key)); }

QLabel *label(QWidget *parent, const char *name, int points, bool bold)
{
    // Elided rather than widening the window, whatever it is given.
    auto *l = new FittingLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setAlignment(Qt::AlignCenter);
    QFont f = l->font();
    f.setPointSize(points);
    f.setBold(bold);
    l->setFont(f);
    return l;
}
}   // namespace

QuarrowRecycleViewController::QuarrowRecycleViewController(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("QuarrowRecycleViewController"));
    auto *layout = new QVBoxLayout(this);
    m_title = label(this, "TitleLabel", 26, true);
    m_title->setText(L("Evaluate Value"));
    m_title->hide();
    m_priceTitle = label(this, "PriceTitleLabel", 16, false);
    m_priceTitle->setText(L("Price_Title"));
    m_valueTitle = label(this, "ValueTitleLabel", 16, false);
    m_valueTitle->setText(L("Value_Title"));
    m_valueTitle->hide();
    m_price = label(this, "PriceLabel", 36, true);
    m_status = label(this, "StatusLabel", 18, false);
    m_status->setText(L("Evaluate Status"));
    m_status->hide();

    m_next = new QPushButton(L("Confirm_Recycle"), this);
    m_next->setObjectName(QStringLiteral("NextButton"));
    m_next->setMinimumSize(260, 56);
    m_next->setStyleSheet(QStringLiteral("QPushButton { background-color: rgb(69, 165, 224); color: white;"
                                         " font-weight: bold; font-size: 30pt; border: none; border-radius: 3px; }"
                                         "QPushButton:disabled { background-color: #b8b8b8; }"));
    // Starts hidden and disabled; only a priced reply enables it.
    m_next->setEnabled(false);
    m_next->hide();
    m_retry = new QPushButton(L("Retry"), this);
    m_retry->setObjectName(QStringLiteral("RetryButton"));
    m_retry->hide();
    m_done = new QPushButton(L("Quarrow_Recycle_Finish"), this);
    m_done->setObjectName(QStringLiteral("DoneButton"));
    m_done->hide();

    layout->addStretch(1);
    for (QWidget *w :
         {static_cast<QWidget *>(m_title), static_cast<QWidget *>(m_priceTitle), static_cast<QWidget *>(m_valueTitle),
          static_cast<QWidget *>(m_price), static_cast<QWidget *>(m_status)})
        layout->addWidget(w);
    auto *buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(m_next);
    buttons->addWidget(m_retry);
    buttons->addWidget(m_done);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    layout->addStretch(1);

    // Next hands on the order and callback address of the last reply that carried them.
    connect(m_next, &QPushButton::clicked, this, [this] { emit segueToRecycleWebView(m_orderID, m_callbackUrl); });
    connect(m_retry, &QPushButton::clicked, this, [this] { getEvaluatedprice(); });
    connect(m_done, &QPushButton::clicked, this,
            [] { NotificationCenter::defaultCenter().post(QStringLiteral("RecycleComplete")); });
}

void QuarrowRecycleViewController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (event->spontaneous() || m_shown) return;
    m_shown = true;
    viewWillAppear();
}

void QuarrowRecycleViewController::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // m_request is left as it is, so a pricing reply arriving after the hide is still shown, only
    // without the automatic press of Next.
    if (event->spontaneous() || !m_shown) return;
    m_shown = false;
}

void QuarrowRecycleViewController::setStatus(const QString &key) { m_status->setText(Localized::text(key)); }

void QuarrowRecycleViewController::viewWillAppear()
{
    log(QStringLiteral("QuarrowRecycleView will appear"), LogLevelInfo);
    AppDelegate &d = AppDelegate::shared();
    m_lists = PartnerPricing::sortResults(d.ExamResult);
    const PartnerPricing::Gate gate =
        PartnerPricing::gate(m_lists, PartnerPricing::countedAnswers(d.QuarrowCosmeticArray));
    if (gate == PartnerPricing::Gate::Complete) {
        // The flag is cleared here, so only the first complete showing after the web page keeps
        // the old price.
        if (m_backFromWeb) {
            m_backFromWeb = false;   // the price shown stays
            return;
        }
        getEvaluatedprice();
        return;
    }
    // BackFromWeb stays: the next complete showing keeps the price shown.
    ++m_request;
    // The request number bumped just above drops a pricing reply still in flight from an earlier
    // showing; the alert then says why the gate is not complete.
    Alerts::runModal({Localized::text(PartnerPricing::alertMessageKey(gate)),
                      Localized::text(PartnerPricing::alertInfoKey(gate)),
                      {L("OK")}});
    // A blocked recycle ends at once: RecycleComplete is posted after the alert is dismissed.
    NotificationCenter::defaultCenter().post(QStringLiteral("RecycleComplete"));
    setStatus(QStringLiteral("Cannot_Recycle"));
}

void QuarrowRecycleViewController::getEvaluatedprice()
{
    m_retry->hide();
    m_done->hide();
    // The new number is captured by both callbacks below; a Retry or a new showing in between
    // makes them return without touching the page.
    const quint64 request = ++m_request;
    ResultOutbox &outbox = ResultOutbox::shared();
    if (!outbox.isEmpty()) {
        // The exam ends here: results still on their way to the exam
        // service go first, or the operator learns which did not arrive.
        setStatus(QStringLiteral("Results_Waiting_Status"));
        m_status->show();
        log(QStringLiteral("pricing waits for %1 exam result requests").arg(outbox.waitingRequests()), LogLevelWarning);
    }
    // The partner is asked only when delivery is reported; false leads to resultsNotDelivered and
    // no request.
    outbox.whenDelivered(this, [this, request](bool delivered) {
        if (request != m_request) return;   // a newer showing asked again
        if (!delivered) {
            resultsNotDelivered();
            return;
        }
        PartnerPricing::request(m_lists, this, [this, request](const PartnerRequest::Result &reply) {
            if (request != m_request) return;
            pricingReplied(reply);
        });
    });
}

void QuarrowRecycleViewController::resultsNotDelivered()
{
    const ResultOutbox &outbox = ResultOutbox::shared();
    log(QStringLiteral("pricing stopped: results not delivered for %1")
            .arg(outbox.waitingItems().join(QLatin1String(", "))),
        LogLevelError);
    // No pricing was asked for: the results are what is missing, not a price.
    setStatus(QStringLiteral("Results_On_Their_Way_Status"));
    // Retry, shown here, runs the whole wait for the outbox again before any pricing.
    for (QWidget *w : {static_cast<QWidget *>(m_title), static_cast<QWidget *>(m_status),
                       static_cast<QWidget *>(m_retry), static_cast<QWidget *>(m_done)})
        w->show();
    outbox.alertUndelivered();
}

void QuarrowRecycleViewController::pricingReplied(const PartnerRequest::Result &reply)
{
    PartnerPricing::logReply(reply);
    const PartnerPricing::Outcome o = PartnerPricing::readReply(reply);
    // priced decides both whether Done appears and whether the page moves on by itself.
    bool priced = false;
    switch (o.kind) {
    case PartnerPricing::Outcome::Priced:
        m_recyclePrice = o.price;
        m_orderID = o.orderId;
        m_callbackUrl = o.callbackUrl;
        m_price->setText(QLocale().toCurrencyString(o.price));
        setStatus(QStringLiteral("Can_Recycle"));
        m_next->setEnabled(true);
        priced = true;
        break;
    case PartnerPricing::Outcome::NoPrice:
        // A reply without a price still leaves its order and callback, with a zero price and Next
        // disabled.
        m_recyclePrice = 0;
        m_orderID = o.orderId;
        m_callbackUrl = o.callbackUrl;
        m_price->clear();
        setStatus(QStringLiteral("Cannot_Recycle"));
        m_next->setEnabled(false);
        break;
    case PartnerPricing::Outcome::Declined:
        // Declined changes only the shown price and status, Error only the status; the stored
        // price, order and Next's state stay as they were.
        m_price->setText(QLocale().toCurrencyString(0.0));
        setStatus(QStringLiteral("Cannot_Recycle"));
        break;
    case PartnerPricing::Outcome::Error: setStatus(QStringLiteral("Recycle_Error")); break;
    case PartnerPricing::Outcome::Failure:
        log(QStringLiteral("api pricing failed: %1").arg(o.problem), LogLevelError);
        setStatus(QStringLiteral("Recycle_Error"));
        // Only a failed request offers Retry; Done is shown as well below.
        m_retry->show();
        break;
    }
    // Next is shown for every outcome; whether it can be pressed is the enabled state set above or
    // by an earlier reply.
    for (QWidget *w : {static_cast<QWidget *>(m_title), static_cast<QWidget *>(m_next),
                       static_cast<QWidget *>(m_status), static_cast<QWidget *>(m_valueTitle)})
        w->show();
    if (!priced) m_done->show();
    // The page leads on by itself only while it is the one shown.
    if (priced && m_shown) m_next->click();
}
