/*
 * Shows the partner's web page in a widget with a back button above it. When the widget is shown
 * by the application, viewWillAppear posts notifications that switch off the table, the auto-run
 * button and the other buttons. It then checks the sorted exam results with PartnerPricing::gate.
 * If the gate passes, it either opens the handed-over callback address at once or asks for a fresh
 * price. If the gate fails, an alert is shown and RecycleComplete is posted. Pricing replies are
 * matched against m_request, so a reply that arrives after a hide or a newer request is ignored.
 * setupWebView opens only addresses under the configured partner base and registers the markers:
 * the end marker opens its address on the desktop and quits the application, and any other marker
 * posts RecycleComplete.
 */
#include "flows/QuarrowRecycleWebViewController.h"
#include "core/base/Alerts.h"
#include "core/base/AppDelegate.h"
#include "core/base/Localized.h"
#include "core/base/NotificationCenter.h"
#include "core/base/Redaction.h"
#include "core/base/Settings.h"
#include "core/base/ZevLogSender.h"
#include "flows/PartnerNavigation.h"
#include "flows/WebPage.h"
#include "platform/Platform.h"
#include "platform/Desktop.h"
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Log text is cut to its first 2048 characters before it is sent.
void log(const QString &text, unsigned level) { ZevLogSender::sharedInstance().addLog(text.left(2048), level); }
QString L(const char *key) { return Localized::text(QString::fromLatin1(key)); }
void post(const char *name, const QVariantMap &info = {})
{
    NotificationCenter::defaultCenter().post(QString::fromLatin1(name), info);
}
}   // namespace

QuarrowRecycleWebViewController::QuarrowRecycleWebViewController(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("QuarrowRecycleWebViewController"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_back = new QPushButton(L("Back_To_Price"), this);
    m_back->setObjectName(QStringLiteral("BackToCorvaneButton"));
    m_pane = new WebPane(this);
    m_pane->setFirstLoadTimeout(10000);
    layout->addWidget(m_back, 0, Qt::AlignLeft);
    layout->addWidget(m_pane, 1);
    // Every navigation of the pane is decided by decide(url) alone; the navigation type, frame
    // flag and origin the pane passes are ignored here.
    m_pane->setDecider(
        [this](const QUrl &url, QWebEnginePage::NavigationType, bool, const QUrl &) { return decide(url); });
    connect(m_back, &QPushButton::clicked, this, [this] { emit backToCorvane(); });
}

void QuarrowRecycleWebViewController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous events come from the window system (for example restoring a minimised window),
    // and m_shown keeps a repeated show from running viewWillAppear twice; only the first show of
    // a visit starts pricing.
    if (event->spontaneous() || m_shown) return;
    m_shown = true;
    viewWillAppear();
}

void QuarrowRecycleWebViewController::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Only a hide that follows a counted show resets the visit, so a spontaneous hide keeps the
    // page and any pending reply.
    if (event->spontaneous() || !m_shown) return;
    m_shown = false;
    ++m_request;   // a reply for a page no longer shown opens nothing
    m_pane->clear();
}

void QuarrowRecycleWebViewController::viewWillAppear()
{
    post("enableTable", {{QStringLiteral("bool"), false}});
    post("EnableAutoRunButton", {{QStringLiteral("bool"), false}});
    post("EnableButtons", {{QStringLiteral("Enable"), false}});
    m_pane->startSpinning();
    log(QStringLiteral("QuarrowRecycleWebView will appear"), LogLevelInfo);
    AppDelegate &d = AppDelegate::shared();
    m_lists = PartnerPricing::sortResults(d.ExamResult);
    const PartnerPricing::Gate gate =
        PartnerPricing::gate(m_lists, PartnerPricing::countedAnswers(d.QuarrowCosmeticArray));
    // The handover flag is read and cleared before the gate is checked, so a handover serves one
    // showing only, even when the gate then fails.
    const bool handedOver = m_handedOver;
    m_handedOver = false;
    if (gate == PartnerPricing::Gate::Complete) {
        // The price page has just priced this visit: the partner gives every
        // pricing a new order, so its order is the one opened here.
        if (handedOver) setupWebView();
        else getEvaluatedprice();
        return;
    }
    // The gate chose the alert's message and info keys; the spinner stops first so the page is not
    // left spinning behind the modal alert.
    m_pane->stopSpinning();
    Alerts::runModal({Localized::text(PartnerPricing::alertMessageKey(gate)),
                      Localized::text(PartnerPricing::alertInfoKey(gate)),
                      {L("OK")}});
    post("RecycleComplete");
}

void QuarrowRecycleWebViewController::getEvaluatedprice()
{
    m_pane->startSpinning();
    // Each request takes a new number, and hideEvent also advances m_request. Example: request 3
    // is sent, then the page hides (m_request becomes 4), so the reply for 3 is dropped at the
    // check below.
    const quint64 request = ++m_request;
    PartnerPricing::request(m_lists, this, [this, request](const PartnerRequest::Result &reply) {
        if (request != m_request) return;
        pricingReplied(reply);
    });
}

void QuarrowRecycleWebViewController::endRecycle(const QString &alertKey)
{
    m_pane->stopSpinning();
    Alerts::runModal({Localized::text(alertKey), QString(), {L("OK")}});
    post("RecycleComplete");
}

void QuarrowRecycleWebViewController::pricingReplied(const PartnerRequest::Result &reply)
{
    PartnerPricing::logReply(reply);
    const PartnerPricing::Outcome o = PartnerPricing::readReply(reply);
    switch (o.kind) {
    case PartnerPricing::Outcome::Priced:
        // A priced reply replaces the order, price and callback address, including any that were
        // handed over, and opens that page.
        m_recyclePrice = o.price;
        m_orderID = o.orderId;
        m_callbackUrl = o.callbackUrl;
        setupWebView();
        return;
    case PartnerPricing::Outcome::NoPrice:
        // No price still records the partner's order and callback, with a zero price, before the
        // recycle ends.
        m_recyclePrice = 0;
        m_orderID = o.orderId;
        m_callbackUrl = o.callbackUrl;
        endRecycle(QStringLiteral("Cannot_Recycle"));
        return;
    // A declined or erroneous reply leaves the previous order, price and address as they were.
    case PartnerPricing::Outcome::Declined: endRecycle(QStringLiteral("Cannot_Recycle")); return;
    case PartnerPricing::Outcome::Error: endRecycle(QStringLiteral("Recycle_Error")); return;
    case PartnerPricing::Outcome::Failure: break;
    }
    // No usable reply: ask again or end the recycle; the page never stays locked and empty.
    log(QStringLiteral("api pricing failed: %1").arg(o.problem), LogLevelError);
    m_pane->stopSpinning();
    const int answer = Alerts::runModal({L("Recycle_Error"), L("Recycle_Error_Info"), {L("Retry"), L("OK")}});
    // Retry asks again only while the page is still shown; after a hide, any answer ends the
    // recycle instead of starting a request for a page no longer visible.
    if (answer == Alerts::FirstButton && m_shown) getEvaluatedprice();
    else post("RecycleComplete");
}

void QuarrowRecycleWebViewController::setupWebView()
{
    const QUrl url(m_callbackUrl);
    // The logged address is cut to 512 characters and passed through Redaction before it is
    // written.
    log(Redaction::redact(QStringLiteral("QuarrowWebView url: %1").arg(m_callbackUrl.left(512))), LogLevelInfo);
    // Only the partner's own pages are opened here.
    if (!PartnerNavigation::isUnderBase(url, QUrl(Settings::instance().quarrowBase))) {
        log(QStringLiteral("callback_url is not under the partner's address; not opened"), LogLevelError);
        endRecycle(QStringLiteral("Recycle_Error"));
        return;
    }
    // The markers are judged against the same partner base: isRecycleMarker picks the addresses,
    // and recycleMarker acts on them.
    m_pane->setMarkers({QUrl(Settings::instance().quarrowBase), &QuarrowRecycleWebViewController::isRecycleMarker,
                        [this](const QUrl &marker) { recycleMarker(marker); }});
    m_pane->load(url);
}

bool QuarrowRecycleWebViewController::decide(const QUrl &url)
{
    const QString address = PartnerNavigation::absoluteString(url);
    // A line the page caused: within its allowance.
    const QString line =
        Redaction::redact(QStringLiteral("navigationAction.request.URL.absoluteString: %1").arg(address.left(512)));
    // The line goes through the page's own logger when a page exists, otherwise straight to the
    // shared log.
    if (CorvaneWebPage *page = m_pane->page()) page->logLine(line, LogLevelInfo);
    else log(line, LogLevelInfo);
    // An end marker whose final address cannot be read is refused, so the current page stays;
    // every other navigation is allowed.
    if (PartnerNavigation::recycleAction(address) == PartnerNavigation::RecycleAction::End
        && !PartnerNavigation::endAddress(address)) {
        log(QStringLiteral("End address is not a web address; staying"), LogLevelError);
        return false;
    }
    // Markers go on to their request, where the engine tells which document
    // started them; only the partner's own act (recycleMarker).
    return true;
}

bool QuarrowRecycleWebViewController::isRecycleMarker(const QString &address)
{
    switch (PartnerNavigation::recycleAction(address)) {
    // An end address counts as a marker only when it yields a web address; back always counts;
    // anything else is not a marker.
    case PartnerNavigation::RecycleAction::End: return PartnerNavigation::endAddress(address).has_value();
    case PartnerNavigation::RecycleAction::Back: return true;
    case PartnerNavigation::RecycleAction::None: break;
    }
    return false;
}

void QuarrowRecycleWebViewController::recycleMarker(const QUrl &url)
{
    // A marker that arrives after the page was hidden does nothing.
    if (!m_shown) return;
    const QString address = PartnerNavigation::absoluteString(url);
    if (PartnerNavigation::recycleAction(address) == PartnerNavigation::RecycleAction::End) {
        const std::optional<QUrl> end = PartnerNavigation::endAddress(address);
        // Without a readable end address nothing is opened and the application keeps running.
        if (!end) return;
        Platform::desktop().openUrl(*end);
        // The application's own ending (its load processes stopped, the last
        // log lines sent) runs as the event loop ends.
        Platform::desktop().quit(0);
        return;
    }
    // Any address that is not an end marker ends the recycle here, and the list comes back through
    // RecycleComplete.
    post("RecycleComplete");
}
