/*
 * Shows the partner's banner page in a web pane that reloads after a crash. The page loads on each
 * show and is cleared on each hide. Every navigation goes through a decider. The application's own
 * scheme is never loaded. A main-frame link from the partner's page to OutsideDomain opens in the
 * desktop browser instead.
 */
#include "flows/EvaluateWebViewController.h"
#include "core/base/NotificationCenter.h"
#include "core/base/Settings.h"
#include "core/base/ZevLogSender.h"
#include "flows/PartnerNavigation.h"
#include "flows/WebPage.h"
#include "platform/Platform.h"
#include "platform/Desktop.h"
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

const QString EvaluateWebViewController::OutsideDomain = QStringLiteral("mall.pelmora.com");

QUrl EvaluateWebViewController::bannerUrl()
{
    return QUrl(Settings::instance().pelmoraBase + QStringLiteral("/banner/app/appurl_computer?corvane"));
}

bool EvaluateWebViewController::opensOutside(const QUrl &url, bool isMainFrame, const QUrl &currentDocument,
                                             const QUrl &partnerBase)
{
    if (!isMainFrame || !PartnerNavigation::isWebAddress(url)) return false;
    const QString host = url.host().toLower();
    // The leading dot keeps look-alike hosts out: a host that merely ends in OutsideDomain without
    // a dot before it does not match, while any subdomain of it does.
    if (host != OutsideDomain && !host.endsWith(QLatin1Char('.') + OutsideDomain)) return false;
    return PartnerNavigation::sameOrigin(currentDocument, partnerBase);
}

EvaluateWebViewController::EvaluateWebViewController(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("EvaluateWebViewController"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pane = new WebPane(this);
    m_pane->setReloadOnCrash(true);
    layout->addWidget(m_pane);
    m_pane->setDecider([this](const QUrl &url, QWebEnginePage::NavigationType, bool isMainFrame, const QUrl &current) {
        if (url.scheme() == QLatin1String(WebSchemes::Quarrow)) return false;
        if (!opensOutside(url, isMainFrame, current, QUrl(Settings::instance().pelmoraBase))) return true;
        // Opening the browser is put off to the event loop, so the decider returns its answer
        // first.
        QTimer::singleShot(0, this, [url] { Platform::desktop().openUrl(url); });
        return false;
    });
}

void EvaluateWebViewController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Show events sent by the window system are ignored, and m_shown keeps a second show from
    // loading the banner again.
    if (event->spontaneous() || m_shown) return;
    m_shown = true;
    m_pane->load(bannerUrl());
    ZevLogSender::sharedInstance().addLog(QStringLiteral("EvaluateWebView Page Will Appear"), LogLevelInfo);
}

void EvaluateWebViewController::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (event->spontaneous() || !m_shown) return;
    m_shown = false;
    // Clearing on hide means the banner loads afresh on the next show.
    m_pane->clear();
    NotificationCenter::defaultCenter().post(QStringLiteral("EvaluatePageDisapeeared"));
}
