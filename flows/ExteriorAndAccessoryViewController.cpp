/*
 * Fetches the partner's questionnaire HTML itself, checks it, and only then hands it to the web
 * pane. When nothing usable arrives, the pane shows a failure with a retry. A request counter ties
 * each reply to the fetch that asked for it. Hiding the page or fetching again makes earlier
 * replies stale, so they are dropped. The pane loads any scheme except the application's own.
 */
#include "flows/ExteriorAndAccessoryViewController.h"
#include "core/base/AppDelegate.h"
#include "core/base/Localized.h"
#include "core/base/Settings.h"
#include "core/base/ZevLogSender.h"
#include "flows/PartnerRequest.h"
#include "flows/WebPage.h"
#include <QShowEvent>
#include <QStringDecoder>
#include <QVBoxLayout>

QUrl ExteriorAndAccessoryViewController::questionnaireUrl()
{
    return QUrl(Settings::instance().pelmoraBase + QStringLiteral("/app/notebook/visual/exam"));
}

std::optional<QString> ExteriorAndAccessoryViewController::utf8Text(const QByteArray &body)
{
    // Stateless decoding judges the whole body in one pass; one invalid byte sequence anywhere
    // gives nullopt instead of text.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(body);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

ExteriorAndAccessoryViewController::ExteriorAndAccessoryViewController(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ExteriorAndAccessoryViewController"));
    auto *layout = new QVBoxLayout(this);
    auto *viewForWebView = new QWidget(this);
    viewForWebView->setObjectName(QStringLiteral("ViewForWebView"));
    viewForWebView->setAutoFillBackground(true);
    QPalette p = viewForWebView->palette();
    p.setColor(QPalette::Window, Qt::gray);
    viewForWebView->setPalette(p);
    auto *inner = new QVBoxLayout(viewForWebView);
    inner->setContentsMargins(0, 0, 0, 0);
    m_pane = new WebPane(viewForWebView);
    // The pane is given a first-load timeout of 10000.
    m_pane->setFirstLoadTimeout(10000);
    inner->addWidget(m_pane);
    layout->addWidget(viewForWebView);
    m_pane->setDecider([](const QUrl &url, QWebEnginePage::NavigationType, bool, const QUrl &) {
        return url.scheme() != QLatin1String(WebSchemes::Quarrow);
    });
}

void ExteriorAndAccessoryViewController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (event->spontaneous() || m_shown) return;
    m_shown = true;
    fetch();
}

void ExteriorAndAccessoryViewController::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (event->spontaneous() || !m_shown) return;
    m_shown = false;
    // Raising the counter makes a reply still in flight stale, so it cannot load into the cleared
    // pane.
    ++m_request;
    m_pane->clear();
}

void ExteriorAndAccessoryViewController::fetch()
{
    m_pane->startSpinning();
    const QUrl url = questionnaireUrl();
    const quint64 request = ++m_request;
    PartnerRequest::get(url, this, [this, request, url](const PartnerRequest::Result &reply) {
        // This reply belongs to an earlier fetch or to a page that was hidden since, so it is
        // dropped.
        if (request != m_request) return;
        // A transport failure, any status outside 200 to 299, or an empty body counts as a
        // failure; for example, a 204 never reaches the decoder.
        const bool ok =
            reply.transportOk && reply.httpStatus >= 200 && reply.httpStatus <= 299 && !reply.body.isEmpty();
        const std::optional<QString> text = ok ? utf8Text(reply.body) : std::nullopt;
        if (!text) {
            // Nothing to show: say so and offer another try instead of spinning on.
            ZevLogSender::sharedInstance().addLog(QStringLiteral("Exterior questionnaire not loaded: %1")
                                                      .arg(ok ? QStringLiteral("not UTF-8 text") : reply.problem()),
                                                  LogLevelError);
            // The retry runs fetch again, which takes a new request number and starts the spinner
            // again.
            m_pane->showFailure(Localized::text(QStringLiteral("Web_Load_Failed")), [this] { fetch(); });
            return;
        }
        // The questionnaire address serves as the base, so relative links and resources resolve
        // against it.
        m_pane->loadHtml(*text, url);
    });
}

void ExteriorAndAccessoryViewController::storeExteriorResult()
{
    const QUrl url(Settings::instance().pelmoraBase + QStringLiteral("/app/notebook/get/visual/result"));
    PartnerRequest::postJson(url, QJsonObject{{QStringLiteral("order_id"), -1}}, this,
                             [](const PartnerRequest::Result &reply) {
                                 // A reply without a JSON object leaves the stored result as it
                                 // was; otherwise the whole stored result is replaced.
                                 if (reply.object) AppDelegate::shared().ExteriorResult = reply.object->toVariantMap();
                             });
}
