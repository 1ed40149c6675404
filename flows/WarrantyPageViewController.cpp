/*
 * Shows this machine's warranty coverage as a web page inside a WebPane. Each show that the window
 * system did not cause builds the address from the settings' base, the current locale's region
 * path and the device serial. It then selects the "WarrantyPage" row and loads the page. The
 * matching hide clears the pane and posts "warrantyPageDisappeared". m_shown pairs the two, so a
 * repeated show or hide does nothing.
 */
#include "flows/WarrantyPageViewController.h"
#include "core/base/AppDelegate.h"
#include "core/base/DeviceFactsAccess.h"
#include "core/base/Localized.h"
#include "core/base/NotificationCenter.h"
#include "core/base/Settings.h"
#include "core/base/ZevLogSender.h"
#include "flows/WebPage.h"
#include <QLocale>
#include <QShowEvent>
#include <QUrlQuery>
#include <QVBoxLayout>

WarrantyPageViewController::WarrantyPageViewController(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("WarrantyPageViewController"));
    auto *layout = new QVBoxLayout(this);
    m_pane = new WebPane(this);
    layout->addWidget(m_pane, 1);
    // No navigation is refused here; only the application's scheme never loads.
    m_pane->setDecider([](const QUrl &url, QWebEnginePage::NavigationType, bool, const QUrl &) {
        return url.scheme() != QLatin1String(WebSchemes::Quarrow);
    });
}

QString WarrantyPageViewController::regionPath(const QString &localeName)
{
    // Locale names must match exactly; any other name, "en_GB" or "zh_HK" say, falls through to
    // "us/en/", so base B gives B + "us/en/".
    if (localeName == QLatin1String("zh_TW") || localeName == QLatin1String("zh-Hant_TW"))
        return QStringLiteral("tw/zh/");
    if (localeName == QLatin1String("zh_CN") || localeName == QLatin1String("zh-Hans_TW"))
        return QStringLiteral("cn/zh/");
    return QStringLiteral("us/en/");
}

QUrl WarrantyPageViewController::coverageUrl(const QString &base, const QString &localeName, const QString &serial)
{
    QUrl url(base + regionPath(localeName));
    QUrlQuery query;
    // The serial is percent-encoded before it is added, so an & or = in it cannot begin another
    // query item.
    query.addQueryItem(QStringLiteral("sn"), QString::fromLatin1(QUrl::toPercentEncoding(serial)));
    url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return url;
}

void WarrantyPageViewController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous shows come from the window system, such as un-minimizing; they must not reload
    // the page.
    if (event->spontaneous() || m_shown) return;
    m_shown = true;
    AppDelegate &d = AppDelegate::shared();
    d.setSelectedRowAndPost(d.rowOfKey(QStringLiteral("WarrantyPage")));
    const QUrl url = coverageUrl(Settings::instance().warrantyUrl, QLocale().name(), DeviceFactsAccess::serialNumber());
    // The view appears once the page has loaded; a failed load stays hidden behind a Retry.
    m_pane->load(url);
    ZevLogSender::sharedInstance().addLog(QStringLiteral("Warranty Page Will Appear"), 1);
}

void WarrantyPageViewController::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Clearing retires the view, so the next show loads into a fresh one.
    if (event->spontaneous() || !m_shown) return;
    m_shown = false;
    m_pane->clear();
    NotificationCenter::defaultCenter().post(QStringLiteral("warrantyPageDisappeared"));
}
