/*
 * Shows the partner's login page in a web pane and takes the partner's access and refresh tokens
 * from the start-exam address it reaches. Each showing loads the address built from Settings'
 * quarrowBase; decide() logs every navigation and refuses a start-exam address without tokens,
 * while the pane's markers hand one that has tokens to startExam(). startExam() acts at most once
 * per showing: it stores both tokens in AppDelegate, registers them for redaction and emits
 * segueToOverviewPage.
 */
#include "flows/QuarrowLoginViewController.h"
#include "core/base/AppDelegate.h"
#include "core/base/Redaction.h"
#include "core/base/Settings.h"
#include "core/base/ZevLogSender.h"
#include "flows/PartnerNavigation.h"
#include "flows/WebPage.h"
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Trace lines are cut to 512 characters before they reach the log sender.
void log(const QString &text, unsigned level) { ZevLogSender::sharedInstance().addLog(text.left(512), level); }
}

QuarrowLoginViewController::QuarrowLoginViewController(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("QuarrowLoginViewController"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0xe5, 0xe5, 0xe5));
    setPalette(p);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pane = new WebPane(this);
    m_pane->setFirstLoadTimeout(10000);
    layout->addWidget(m_pane);
    m_pane->setDecider(
        [this](const QUrl &url, QWebEnginePage::NavigationType, bool, const QUrl &) { return decide(url); });
}

QUrl QuarrowLoginViewController::loginUrl()
{
    return QUrl(Settings::instance().quarrowBase + QStringLiteral("/api/recycle/login"));
}

void QuarrowLoginViewController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous (window-system) shows and repeated shows are ignored, so the page loads once per
    // real showing.
    if (event->spontaneous() || m_shown) return;
    m_shown = true;
    const QUrl url = loginUrl();
    log(QStringLiteral("quarrow login url: %1").arg(url.toString()), LogLevelInfo);
    m_done = false;
    // The markers give the partner's base address, a test that passes only start-exam addresses
    // that carry tokens, and startExam as what runs for them.
    m_pane->setMarkers({QUrl(Settings::instance().quarrowBase),
                        [](const QString &address) {
                            return PartnerNavigation::isStartExam(address)
                                   && PartnerNavigation::cutTokens(address).has_value();
                        },
                        [this](const QUrl &url) { startExam(url); }});
    m_pane->load(url);
}

void QuarrowLoginViewController::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (event->spontaneous() || !m_shown) return;
    m_shown = false;
    // With m_shown false again, the next showing loads the login page anew.
    m_pane->clear();
}

bool QuarrowLoginViewController::decide(const QUrl &url)
{
    const QString address = PartnerNavigation::absoluteString(url);
    const QString line = QStringLiteral("navigationAction.request: %1").arg(address.left(512));
    if (CorvaneWebPage *page = m_pane->page()) page->consoleLine(line);
    else Redaction::consoleLog(line);
    // Refused only before the tokens are taken; once m_done is set, such addresses pass.
    if (!m_done && PartnerNavigation::isStartExam(address) && !PartnerNavigation::cutTokens(address)) {
        log(QStringLiteral("Start-exam address without its tokens; staying on the partner page"), LogLevelWarning);
        return false;
    }
    // A start-exam address goes on to its request, where the engine tells
    // which document started it; only the partner's own takes the tokens.
    return true;
}

void QuarrowLoginViewController::startExam(const QUrl &url)
{
    // Hidden pages take nothing, and a second start-exam address in the same showing is ignored.
    if (m_done || !m_shown) return;
    const std::optional<PartnerNavigation::Tokens> tokens =
        PartnerNavigation::cutTokens(PartnerNavigation::absoluteString(url));
    if (!tokens) return;
    m_done = true;
    if (m_pane->page()) m_pane->page()->clearDecider();
    AppDelegate &d = AppDelegate::shared();
    d.QuarrowAccessToken = tokens->access;
    d.QuarrowRefreshToken = tokens->refresh;
    // Registering the tokens before the log line lets the line carry only the mask in their place.
    Redaction::registerSecret(d.QuarrowAccessToken);
    Redaction::registerSecret(d.QuarrowRefreshToken);
    log(QStringLiteral("testDelegate.QuarrowAccessToken = %1, testDelegate.QuarrowRefreshToken = %2")
            .arg(QLatin1String(Redaction::Mask), QLatin1String(Redaction::Mask)),
        LogLevelInfo);
    emit segueToOverviewPage();
}
