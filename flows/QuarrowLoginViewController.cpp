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
    m_pane->setDecider([this](const QUrl &url, QWebEnginePage::NavigationType, bool isMainFrame, const QUrl &current) {
        return decide(url, isMainFrame, current);
    });
}

QUrl QuarrowLoginViewController::loginUrl()
{
    return QUrl(Settings::instance().quarrowBase + QStringLiteral("/api/recycle/login"));
}

void QuarrowLoginViewController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (event->spontaneous() || m_shown) return;
    m_shown = true;
    const QUrl url = loginUrl();
    log(QStringLiteral("quarrow login url: %1").arg(url.toString()), LogLevelInfo);
    m_pane->load(url);
}

void QuarrowLoginViewController::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (event->spontaneous() || !m_shown) return;
    m_shown = false;
    m_pane->clear();
}

bool QuarrowLoginViewController::decide(const QUrl &url, bool isMainFrame, const QUrl &current)
{
    const QString address = PartnerNavigation::absoluteString(url);
    Redaction::consoleLog(QStringLiteral("navigationAction.request: %1").arg(address.left(512)));
    if (m_done || !PartnerNavigation::isStartExam(address)) return true;
    if (!PartnerNavigation::fromPartner(url, isMainFrame, current, QUrl(Settings::instance().quarrowBase))) {
        // A start-exam address from a frame or another site is not the partner's: it takes nothing.
        log(QStringLiteral("Start-exam address not from the partner's page; ignored"), LogLevelWarning);
        return true;
    }
    const std::optional<PartnerNavigation::Tokens> tokens = PartnerNavigation::cutTokens(address);
    if (!tokens) {
        log(QStringLiteral("Start-exam address without its tokens; staying on the partner page"), LogLevelWarning);
        return false;
    }
    m_done = true;
    m_pane->page()->clearDecider();
    AppDelegate &d = AppDelegate::shared();
    d.QuarrowAccessToken = tokens->access;
    d.QuarrowRefreshToken = tokens->refresh;
    Redaction::registerSecret(d.QuarrowAccessToken);
    Redaction::registerSecret(d.QuarrowRefreshToken);
    log(QStringLiteral("testDelegate.QuarrowAccessToken = %1, testDelegate.QuarrowRefreshToken = %2")
            .arg(QLatin1String(Redaction::Mask), QLatin1String(Redaction::Mask)),
        LogLevelInfo);
    // The page is replaced by the overview: not from inside the engine's callback.
    QTimer::singleShot(0, this, [this] { emit segueToOverviewPage(); });
    return false;
}
